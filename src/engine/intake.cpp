// Sample intake: every input sample becomes one packet, queued for the drain
// (queued mode) or paced and delivered at once (pass-through mode).
#include <new>
#include <optional>

#include "base/mediatype.h"
#include "engine/muxengine.h"
#include "stream/outputmediatype.h"
#include "stream/packet.h"
#include "stream/trackinfo.h"

namespace {

// The media time M: the sample's media start and stop queried into one location.
// False when the sample has none.
bool QueryMediaTime(IMediaSample* pSample, LONGLONG* pM) {
    LONGLONG m = 0;
    if (pSample->GetMediaTime(&m, &m) != S_OK) return false;
    *pM = m;
    return true;
}

}  // namespace

HRESULT CMuxEngine::Receive(CEngineInput* pInput, IMediaSample* pSample, AM_MEDIA_TYPE* pmt) {
    CheckLockHeld(&m_csReceive, "CMuxEngine::Receive");
    OutgoingPacket out{OutgoingPacket::IntakeFields{}};
    out.start = out.stop = 0;
    out.mediaTime = 0;
    BYTE* pData = nullptr;
    HRESULT hr = pSample->GetPointer(&pData);
    if (SUCCEEDED(hr)) hr = pSample->GetTime(&out.start, &out.stop);
    if (FAILED(hr)) {
        DeleteMediaType(pmt);
        return hr;
    }
    const LONG cbData = pSample->GetActualDataLength();
    // A packet must fit into one output buffer; refuse it before anything is kept.
    pInput->Source()->GetFraming(&out.framing);
    const LONG cbHead = static_cast<LONG>(PacketLength(0, out.framing.bTimeBlock));
    if (cbData < 0 || cbData > m_pOutput->BufferSize() - cbHead) {
        DeleteMediaType(pmt);
        return VFW_E_BUFFER_OVERFLOW;
    }
    out.pPayload = pData;
    out.cbPayload = static_cast<size_t>(cbData);

    if (CMuxStatisticsCallback* pCallback = m_pStatistics->Callback()) pCallback->OnSampleReceived(out.start, cbData);
    out.bHasMediaTime = QueryMediaTime(pSample, &out.mediaTime);
    out.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    return IsPassThrough() ? ReceivePassThrough(pInput, pmt, out) : ReceiveQueued(pInput, pmt, out);
}

HRESULT CMuxEngine::ReceiveQueued(CEngineInput* pInput, AM_MEDIA_TYPE* pmt, OutgoingPacket& out) {
    // A type change applies before the packet is framed: the packet that brings it
    // is the first one of the new type, as in pass-through mode.
    if (pmt) {
        // The packets queued so far leave with the description the registry still shows.
        if (!pInput->HasQueuedChange()) pInput->SetDepartTrack(CopyTrack(out.framing.streamId));
        pInput->Source()->TakeMediaType(pmt);  // a failure leaves the format as the analysis left it
        pInput->Source()->GetFraming(&out.framing);
    }
    const size_t cbPacket = PacketLength(out.cbPayload, out.framing.bTimeBlock);
    QueuedSample* pRecord = pInput->NewRecord(static_cast<LONG>(cbPacket));
    if (!pRecord) {
        DeleteMediaType(pmt);
        return E_OUTOFMEMORY;
    }
    // The framing's only refusal for a record of the packet's own length.
    if (!out.pPayload && out.cbPayload > 0) {
        DeleteMediaType(pmt);
        pInput->DropRecord(pRecord);
        return E_POINTER;
    }
    pRecord->mediaType = pmt;  // travels with the packet, with the description it is framed with
    if (pmt) pRecord->track = CopyTrack(out.framing.streamId);
    pRecord->start = out.start;
    pRecord->stop = out.stop;
    pRecord->mediaTime = out.bHasMediaTime ? out.mediaTime : 0;
    pRecord->syncPoint = out.bSyncPoint ? 1 : 0;
    pRecord->packetSize = static_cast<LONG>(cbPacket);
    // Queued before its bytes are copied: a drain that sends it at once frames it
    // straight from the sample into the output buffer; one that leaves it queued
    // is followed by the copy into the record.
    pInput->Append(pRecord);
    m_pPending = pRecord;
    m_PendingPacket = out;
    CountPacked(out.start, out.cbPayload);
    DrainLocked();
    if (m_pPending) {
        m_pPending = nullptr;
        size_t cbWritten = 0;
        WritePacket(pRecord->packet, cbPacket, out.framing.streamId, out.framing.bTimeBlock,
                    ComputeTimeValue(out.framing.timeScale, out.start), out.pPayload, out.cbPayload, &cbWritten);
    }
    return S_OK;
}

HRESULT CMuxEngine::ReceivePassThrough(CEngineInput* pInput, AM_MEDIA_TYPE* pmt, OutgoingPacket& out) {
    // The framing read at intake holds unless the receive lock was let go.
    if (Pace(pInput, out.start)) pInput->Source()->GetFraming(&out.framing);
    std::optional<COutputMediaType> type;
    if (pmt) {
        HRESULT hr = pInput->Source()->TakeMediaType(pmt);
        DeleteMediaType(pmt);
        if (FAILED(hr)) return hr;
        type.emplace();
        hr = BuildOutputType(nullptr, nullptr, &*type);
        if (FAILED(hr)) return hr;
        out.pType = &type->Type();
        pInput->Source()->GetFraming(&out.framing);
    }

    IMediaSample* pOut = nullptr;
    REFERENCE_TIME tStart = out.start, tStop = out.stop;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&pOut, &tStart, &tStop, 0);
    if (FAILED(hr)) return hr;
    hr = FillOutputSample(pOut, out);
    if (FAILED(hr)) {
        pOut->Release();
        return hr;
    }
    CountPacked(out.start, out.cbPayload);
    m_pOutput->Deliver(pOut);
    pOut->Release();
    return S_OK;
}
