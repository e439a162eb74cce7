// The interleaver: queued packets leave in start time order across all inputs, as
// long as no connected input that has not ended could still send an earlier one;
// end of stream goes downstream once every connected input has ended.
#include <optional>

#include "engine/muxengine.h"
#include "stream/outputmediatype.h"

void CMuxEngine::DrainQueues() {
    CAutoLock receiveLock(&m_csReceive);
    DrainQueuesUnderReceiveLock();
}

void CMuxEngine::DrainQueuesUnderReceiveLock() {
    if (IsPassThrough()) return;
    for (;;) {
        RefreshConnectedInputs();
        CEngineInput* pChoice = nullptr;
        const QueuedSample* pChoiceHead = nullptr;
        for (CEngineInput* pInput : m_Connected) {
            const QueuedSample* pHead = pInput->QueueHead();
            if (!pHead) {
                if (!pInput->IsEndOfStream()) return;  // it could still send an earlier packet
                continue;
            }
            if (!pChoice || pHead->start < pChoiceHead->start) {
                pChoice = pInput;
                pChoiceHead = pHead;
            }
        }
        if (!pChoice) return;
        if (!SendQueuedSample(pChoice)) return;
        // An input left with an empty queue that has not ended stops the next walk.
        if (!pChoice->QueueHead() && !pChoice->IsEndOfStream()) return;
    }
}

void CMuxEngine::SendLeftoverQueue(CEngineInput* pInput) {
    CheckLockHeld(&m_csReceive, "CMuxEngine::SendLeftoverQueue");
    while (pInput->QueueHead())
        if (!SendQueuedSample(pInput)) return;
}

bool CMuxEngine::SendQueuedSample(CEngineInput* pInput) {
    const QueuedSample* pRecord = pInput->QueueHead();
    IMediaSample* pOut = nullptr;
    REFERENCE_TIME tStart = pRecord->start, tStop = pRecord->stop;
    if (FAILED(m_pOutput->GetDeliveryBuffer(&pOut, &tStart, &tStop, 0))) {
        if (pRecord == m_pPending) m_pPending = nullptr;
        pInput->DropQueueHead();  // the packet is lost
        return false;
    }
    m_tLastDelivered.store(pRecord->start, std::memory_order_relaxed);  // read alone, no order needed
    OutgoingPacket out;
    out.start = pRecord->start;
    out.stop = pRecord->stop;
    out.bHasMediaTime = pRecord->mediaTime != 0;
    out.mediaTime = pRecord->mediaTime;
    out.bSyncPoint = pRecord->syncPoint != 0;
    if (pRecord == m_pPending) {
        // The sample being taken: framed straight from its bytes.
        m_pPending = nullptr;
        out.framing = m_PendingPacket.framing;
        out.pPayload = m_PendingPacket.pPayload;
        out.cbPayload = m_PendingPacket.cbPayload;
    } else {
        out.pPacket = pRecord->packet;
        out.cbPacket = static_cast<size_t>(pRecord->packetSize);
    }
    std::optional<COutputMediaType> type;
    if (pRecord->mediaType) {
        type.emplace();
        if (SUCCEEDED(BuildOutputType(pInput, pRecord->track, &*type))) out.pType = &type->Type();
    }
    // Whatever the filling gives, the packet goes and the next pass follows; one
    // that could not be filled is lost, and a change it carried goes on.
    const bool bFilled = SUCCEEDED(FillOutputSample(pOut, out));
    if (bFilled) m_pOutput->Deliver(pOut);
    pOut->Release();
    if (bFilled)
        pInput->RemoveQueueHead();
    else
        pInput->DropQueueHead();
    return true;
}

HRESULT CMuxEngine::DeliverEndOfStreamIfAllEnded() {
    CheckLockHeld(&m_csReceive, "CMuxEngine::DeliverEndOfStreamIfAllEnded");
    {
        CAutoLock lock(m_pFilterLock);
        for (CEngineInput* pInput : m_Inputs)
            if (pInput->IsConnected() && !pInput->IsEndOfStream()) return S_OK;
    }
    m_Statistics.NotifyEndOfStreams();
    return m_pOutput->DeliverEndOfStream();
}
