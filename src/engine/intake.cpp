// Sample intake: every input sample becomes one packet, queued for the drain
// (queued mode) or paced and delivered at once (pass-through mode).
#include <memory>
#include <optional>
#include <utility>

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
    // The type change is the engine's from here on; this holder (or the queued
    // record it moves into) frees it, whichever way the sample goes.
    MediaTypePtr spType(pmt);
    const bool bCarriesChange = spType != nullptr;
    OutgoingPacket out{OutgoingPacket::IntakeFields{}};
    HRESULT hr = ReadSample(pInput, pSample, out);
    if (SUCCEEDED(hr))
        hr = IsPassThrough() ? ReceivePassThrough(pInput, std::move(spType), out)
                             : ReceiveQueued(pInput, std::move(spType), out);
    // The pin's base step has given the input a type change the sample carried;
    // when the sample is refused after that, the input's next packet carries it.
    if (hr != S_OK && bCarriesChange) pInput->SetTypeUnannounced(true);
    return hr;
}

HRESULT CMuxEngine::ReadSample(CEngineInput* pInput, IMediaSample* pSample, OutgoingPacket& out) {
    out.start = out.stop = 0;
    out.mediaTime = 0;
    BYTE* pData = nullptr;
    HRESULT hr = pSample->GetPointer(&pData);
    if (FAILED(hr)) return hr;
    hr = pSample->GetTime(&out.start, &out.stop);
    if (FAILED(hr)) return hr;
    const LONG cbData = pSample->GetActualDataLength();
    // A packet must fit into one output buffer; refuse it before anything is kept.
    pInput->Source()->GetFraming(&out.framing);
    const LONG cbHead = static_cast<LONG>(PacketLength(0, out.framing.bTimeBlock));
    if (cbData < 0 || cbData > m_pOutput->BufferSize() - cbHead) return VFW_E_BUFFER_OVERFLOW;
    out.pPayload = pData;
    out.cbPayload = static_cast<size_t>(cbData);

    m_Statistics.NotifySampleReceived(out.start, cbData);
    out.bHasMediaTime = QueryMediaTime(pSample, &out.mediaTime);
    out.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    return S_OK;
}

HRESULT CMuxEngine::ReceiveQueued(CEngineInput* pInput, MediaTypePtr spType, OutgoingPacket& out) {
    // A type change applies before the packet is framed: the packet that brings it
    // is the first one of the new type, as in pass-through mode.
    if (!spType && pInput->IsTypeUnannounced())
        spType.reset(pInput->Source()->CopyMediaType());  // a refused sample's change
    if (spType) {
        // The packets queued so far leave with the description the registry still shows.
        if (!pInput->HasQueuedChange()) pInput->SetDepartTrack(CopyTrack(out.framing.streamId));
        pInput->Source()->TakeMediaType(spType.get());  // a failure leaves the format as the analysis left it
        pInput->Source()->UpdateDescription();
        pInput->Source()->GetFraming(&out.framing);
    }
    const size_t cbPacket = PacketLength(out.cbPayload, out.framing.bTimeBlock);
    QueuedSample* pRecord = pInput->NewRecord(static_cast<LONG>(cbPacket));
    if (!pRecord) return E_OUTOFMEMORY;
    // The framing's only refusal for a record of the packet's own length.
    if (!out.pPayload && out.cbPayload > 0) {
        pInput->DropRecord(pRecord);
        return E_POINTER;
    }
    pRecord->mediaType = std::move(spType);  // travels with the packet, with the description it is framed with
    if (pRecord->mediaType) pRecord->track = CopyTrack(out.framing.streamId);
    pRecord->start = out.start;
    pRecord->stop = out.stop;
    pRecord->mediaTime = out.bHasMediaTime ? out.mediaTime : 0;
    pRecord->syncPoint = out.bSyncPoint ? 1 : 0;
    pRecord->packetSize = static_cast<LONG>(cbPacket);
    // Queued before its bytes are copied: a drain that sends it at once frames it
    // straight from the sample into the output buffer; one that leaves it queued
    // is followed by the copy into the record.
    pInput->Append(pRecord);
    if (pRecord->mediaType) pInput->SetTypeUnannounced(false);
    m_pPending = pRecord;
    m_PendingPacket = out;
    CountPacked(out.start, out.cbPayload);
    DrainQueuesUnderReceiveLock();
    if (m_pPending) {
        m_pPending = nullptr;
        size_t cbWritten = 0;
        WritePacket(pRecord->packet, cbPacket, out.framing.streamId, out.framing.bTimeBlock,
                    ComputeTimeValue(out.framing.timeScale, out.start), out.pPayload, out.cbPayload, &cbWritten);
    }
    return S_OK;
}

HRESULT CMuxEngine::ReceivePassThrough(CEngineInput* pInput, MediaTypePtr spType, OutgoingPacket& out) {
    // The framing read at intake holds unless the receive lock was let go.
    bool bReframe = false;
    HRESULT hrPace = Pace(pInput, out.start, &bReframe);
    if (FAILED(hrPace)) return hrPace;
    // Packets this input queued in an earlier queued run go first: its packets keep
    // their order, and each leaves with a table that describes it.
    if (pInput->QueueHead()) SendLeftoverQueue(pInput);
    // A change the sample carries, or one a refused sample left in the format
    // (in part, when its analysis failed), is registered and leaves with this packet.
    bool bTypeChange = pInput->IsTypeUnannounced();
    if (spType) {
        HRESULT hr = pInput->Source()->TakeMediaType(spType.get());
        spType.reset();
        if (FAILED(hr)) return hr;
        bTypeChange = true;
    }
    std::optional<COutputMediaType> type;
    if (bTypeChange) {
        pInput->Source()->UpdateDescription();
        // The registry may describe other inputs by changes still queued; the table
        // describes them as their queued packets are framed.
        std::unique_ptr<TrackInfo> spTrack(CopyTrack(out.framing.streamId));
        type.emplace();
        HRESULT hr = BuildOutputType(pInput, spTrack.get(), &*type);
        if (FAILED(hr)) return hr;
        out.pType = &type->Type();
        bReframe = true;
    }
    if (bReframe) pInput->Source()->GetFraming(&out.framing);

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
