// The one filling of an output sample.
#include "engine/outputpacket.h"

#include <cstring>

#include "stream/packet.h"

namespace {

// A non-null pPacket decides the path: its bytes are copied unchanged, and the framing and payload
// fields are not read.
HRESULT WriteInto(IMediaSample* pOut, BYTE* pBuffer, const OutgoingPacket& packet, size_t* pcbWritten) {
    const LONG cbSize = pOut->GetSize();
    // A negative size counts as 0; cast directly, it would become a huge size_t and defeat the
    // length check.
    const size_t cbBuffer = cbSize > 0 ? static_cast<size_t>(cbSize) : 0;
    if (packet.pPacket) {
        if (packet.cbPacket > cbBuffer) return VFW_E_BUFFER_OVERFLOW;
        std::memcpy(pBuffer, packet.pPacket, packet.cbPacket);
        *pcbWritten = packet.cbPacket;
        return S_OK;
    }
    const MuxFraming& f = packet.framing;
    return WritePacket(pBuffer, cbBuffer, f.streamId, f.bTimeBlock, ComputeTimeValue(f.timeScale, packet.start),
                       packet.pPayload, packet.cbPayload, pcbWritten);
}

}  // namespace

HRESULT FillOutputSample(IMediaSample* pOut, const OutgoingPacket& packet) {
    HRESULT hr;
    if (packet.pType) {
        hr = pOut->SetMediaType(const_cast<AM_MEDIA_TYPE*>(packet.pType));
        if (FAILED(hr)) return hr;
    }
    BYTE* pBuffer = nullptr;
    hr = pOut->GetPointer(&pBuffer);
    if (FAILED(hr)) return hr;
    if (!pBuffer) return E_POINTER;
    // Until the final call the sample counts as empty, so a failure in between leaves no stale
    // length from earlier use.
    hr = pOut->SetActualDataLength(0);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME tStart = packet.start, tStop = packet.stop;
    hr = pOut->SetTime(&tStart, &tStop);
    if (FAILED(hr)) return hr;
    LONGLONG m = packet.mediaTime;
    // A reused sample may still hold an earlier media time, so its absence needs an explicit call
    // with nulls.
    hr = packet.bHasMediaTime ? pOut->SetMediaTime(&m, &m) : pOut->SetMediaTime(nullptr, nullptr);
    if (FAILED(hr)) return hr;
    hr = pOut->SetSyncPoint(packet.bSyncPoint ? TRUE : FALSE);
    if (FAILED(hr)) return hr;
    size_t cbWritten = 0;
    hr = WriteInto(pOut, pBuffer, packet, &cbWritten);
    if (FAILED(hr)) return hr;
    // A 100-byte payload framed without the time block gives 102 here.
    return pOut->SetActualDataLength(static_cast<LONG>(cbWritten));
}
