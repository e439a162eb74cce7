// Sample intake: every input sample becomes one packet, queued for the drain
// (queued mode) or paced and delivered at once (pass-through mode).
#include <memory>
#include <new>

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

// The type change the sample carries (owned by the caller), or null.
AM_MEDIA_TYPE* TypeChange(IMediaSample* pSample) {
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) != S_OK) return nullptr;
    return pmt;
}

bool CarriesTypeChange(IMediaSample* pSample) {
    AM_MEDIA_TYPE* pmt = TypeChange(pSample);
    if (!pmt) return false;
    DeleteMediaType(pmt);
    return true;
}

}  // namespace

HRESULT CMuxEngine::Receive(CEngineInput* pInput, IMediaSample* pSample) {
    CheckLockHeld(&m_csReceive, "CMuxEngine::Receive");
    const HRESULT hr = TakeSample(pInput, pSample);
    // The pin's base step has given the input a type change the sample carried;
    // when the sample is refused after that, the input's next packet carries it.
    if (hr != S_OK && CarriesTypeChange(pSample)) pInput->SetTypeUnannounced(true);
    return hr;
}

HRESULT CMuxEngine::TakeSample(CEngineInput* pInput, IMediaSample* pSample) {
    OutgoingPacket out;
    BYTE* pData = nullptr;
    HRESULT hr = pSample->GetPointer(&pData);
    if (FAILED(hr)) return hr;
    hr = pSample->GetTime(&out.start, &out.stop);
    if (FAILED(hr)) return hr;
    const LONG cbData = pSample->GetActualDataLength();
    // A packet must fit into one output buffer; refuse it before anything is kept.
    out.framing = pInput->Source()->Framing();  // read again after a type change
    const LONG cbHead = static_cast<LONG>(PacketLength(0, out.framing.bTimeBlock));
    if (cbData < 0 || cbData > m_pOutput->BufferSize() - cbHead) return VFW_E_BUFFER_OVERFLOW;
    out.pPayload = pData;
    out.cbPayload = static_cast<size_t>(cbData);

    if (CMuxStatisticsCallback* pCallback = m_Statistics.Callback()) pCallback->OnSampleReceived(out.start, cbData);
    out.bHasMediaTime = QueryMediaTime(pSample, &out.mediaTime);
    out.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    return IsPassThrough() ? ReceivePassThrough(pInput, pSample, out) : ReceiveQueued(pInput, pSample, out);
}

HRESULT CMuxEngine::ReceiveQueued(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket out) {
    // A type change applies before the packet is framed: the packet that brings it
    // is the first one of the new type, as in pass-through mode.
    AM_MEDIA_TYPE* pmt = TypeChange(pSample);
    if (!pmt && pInput->IsTypeUnannounced()) pmt = pInput->Source()->CopyMediaType();  // a refused sample's change
    if (pmt) {
        // The packets queued so far leave with the description the registry still shows.
        if (!pInput->HasQueuedChange()) pInput->SetDepartTrack(CopyTrack(out.framing.streamId));
        pInput->Source()->TakeMediaType(pmt);  // a failure leaves the format as the analysis left it
        pInput->Source()->UpdateDescription();
        out.framing = pInput->Source()->Framing();
    }
    const MuxFraming& framing = out.framing;
    const size_t cbPacket = PacketLength(out.cbPayload, framing.bTimeBlock);
    QueuedSample* pRecord = NewQueuedSample(static_cast<LONG>(cbPacket));
    if (!pRecord) {
        DeleteMediaType(pmt);
        return E_OUTOFMEMORY;
    }
    pRecord->mediaType = pmt;  // travels with the packet, with the description it is framed with
    if (pmt) pRecord->track = CopyTrack(framing.streamId);
    pRecord->start = out.start;
    pRecord->stop = out.stop;
    pRecord->mediaTime = out.bHasMediaTime ? out.mediaTime : 0;
    pRecord->syncPoint = out.bSyncPoint ? 1 : 0;
    size_t cbWritten = 0;
    HRESULT hr = WritePacket(pRecord->packet, cbPacket, framing.streamId, framing.bTimeBlock,
                             ComputeTimeValue(framing.timeScale, out.start), out.pPayload, out.cbPayload, &cbWritten);
    if (FAILED(hr)) {
        DeleteQueuedSample(pRecord);
        return hr;
    }
    pRecord->packetSize = static_cast<LONG>(cbWritten);
    pInput->Append(pRecord);
    if (pRecord->mediaType) pInput->SetTypeUnannounced(false);
    CountPacked(out.start, out.cbPayload);
    DrainQueues();
    return S_OK;
}

HRESULT CMuxEngine::ReceivePassThrough(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket out) {
    Pace(pInput, out.start);
    // Packets this input queued in an earlier queued run go first: its packets keep
    // their order, and each leaves with a table that describes it.
    if (pInput->QueueHead()) SendLeftoverQueue(pInput);
    // A change the sample carries, or one a refused sample left in the format
    // (in part, when its analysis failed), is registered and leaves with this packet.
    bool bTypeChange = pInput->IsTypeUnannounced();
    if (AM_MEDIA_TYPE* pmt = TypeChange(pSample)) {
        HRESULT hr = pInput->Source()->TakeMediaType(pmt);
        DeleteMediaType(pmt);
        if (FAILED(hr)) return hr;
        bTypeChange = true;
    }
    COutputMediaType type;
    if (bTypeChange) {
        pInput->Source()->UpdateDescription();
        // The registry may describe other inputs by changes still queued; the table
        // describes them as their queued packets are framed.
        out.framing = pInput->Source()->Framing();
        std::unique_ptr<TrackInfo> spTrack(CopyTrack(out.framing.streamId));
        HRESULT hr = BuildOutputType(pInput, spTrack.get(), &type);
        if (FAILED(hr)) return hr;
        out.pType = &type.Type();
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
    if (bTypeChange) pInput->SetTypeUnannounced(false);
    return S_OK;
}
