// The interleaver: queued packets leave in start time order across all inputs, as
// long as no connected input that has not ended could still send an earlier one;
// end of stream goes downstream once every connected input has ended.
#include <cstring>

#include "base/mediatype.h"
#include "filter/mpeg4mux.h"
#include "stream/outputmediatype.h"
#include "stream/trackinfo.h"

void CMpeg4Mux::DrainQueues() {
    CAutoLock receiveLock(&m_csReceive);
    if (IsPassThrough()) return;
    for (;;) {
        CMpeg4MuxInputPin* pChoice = nullptr;
        {
            CAutoLock lock(&m_csFilter);
            for (CMpeg4MuxInputPin* pInput : m_InputPins) {
                if (!pInput->IsConnected()) continue;
                const QueuedSample* pHead = pInput->QueueHead();
                if (!pHead) {
                    if (!pInput->IsEndOfStream()) return;  // its next packet could be earlier
                    continue;
                }
                if (!pChoice || pHead->start < pChoice->QueueHead()->start) pChoice = pInput;
            }
        }
        if (!pChoice) return;
        if (!SendQueuedSample(pChoice)) return;
    }
}

void CMpeg4Mux::SendLeftoverQueue(CMpeg4MuxInputPin* pInput) {
    CAutoLock receiveLock(&m_csReceive);
    while (pInput->QueueHead())
        if (!SendQueuedSample(pInput)) return;
}

bool CMpeg4Mux::SendQueuedSample(CMpeg4MuxInputPin* pInput) {
    QueuedSample* pRecord = pInput->QueueHead();
    IMediaSample* pOut = nullptr;
    REFERENCE_TIME tStart = pRecord->start, tStop = pRecord->stop;
    if (FAILED(m_OutputPin.GetDeliveryBuffer(&pOut, &tStart, &tStop, 0))) {
        pInput->DropQueueHead();  // the packet is lost
        return false;
    }
    BYTE* pBuffer = nullptr;
    pOut->GetPointer(&pBuffer);
    pOut->SetActualDataLength(0);
    pOut->SetTime(&tStart, &tStop);
    m_tLastDelivered = pRecord->start;
    if (pRecord->mediaTime == 0)
        pOut->SetMediaTime(nullptr, nullptr);
    else
        pOut->SetMediaTime(&pRecord->mediaTime, &pRecord->mediaTime);
    pOut->SetSyncPoint(pRecord->syncPoint ? TRUE : FALSE);
    // Never write past the buffer: a packet that does not fit is not sent.
    const bool bFits = pBuffer && pRecord->packetSize <= pOut->GetSize();
    if (bFits) {
        std::memcpy(pBuffer, pRecord->packet, static_cast<size_t>(pRecord->packetSize));
        pOut->SetActualDataLength(pRecord->packetSize);
    }
    if (pRecord->mediaType) AttachTrackTable(pOut, pInput, pRecord->track);
    if (bFits) m_OutputPin.Deliver(pOut);
    pOut->Release();
    if (bFits)
        pInput->RemoveQueueHead();
    else
        pInput->DropQueueHead();
    return true;
}

namespace {

void SetOrRemove(CTrackRegistry* pTracks, LONG streamId, const TrackInfo* pTrack) {
    if (pTrack)
        pTracks->SetTrack(*pTrack);
    else
        pTracks->RemoveTrack(streamId);
}

}  // namespace

void CMpeg4Mux::AttachTrackTable(IMediaSample* pOut, CMpeg4MuxInputPin* pSender, const TrackInfo* pTrack) {
    CTrackRegistry sent;
    {
        CAutoLock lock(&m_csFilter);
        sent.CopyFrom(m_Tracks);
        for (CMpeg4MuxInputPin* pInput : m_InputPins) {
            if (pInput == pSender || !pInput->IsConnected() || !pInput->HasQueuedChange()) continue;
            SetOrRemove(&sent, pInput->StreamId(), pInput->DepartTrack());
        }
    }
    SetOrRemove(&sent, pSender->StreamId(), pTrack);
    COutputMediaType type;
    if (SUCCEEDED(type.Build(sent))) pOut->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&type.Type()));
}

HRESULT CMpeg4Mux::DeliverEndOfStreamIfAllEnded() {
    {
        CAutoLock lock(&m_csFilter);
        for (CMpeg4MuxInputPin* pInput : m_InputPins)
            if (pInput->IsConnected() && !pInput->IsEndOfStream()) return S_OK;
    }
    if (CMuxStatisticsCallback* pCallback = Callback()) pCallback->OnEndOfStreams();
    return m_OutputPin.DeliverEndOfStream();
}
