// One input's queue, its record of queued type changes, and its pacing wait.
#include "engine/engineinput.h"

#include <utility>

#include "stream/trackinfo.h"

CEngineInput::~CEngineInput() {
    DisposeQueue();
    delete m_pDepartTrack;
    DeleteQueuedSample(m_pSpare);
}

void CEngineInput::Append(QueuedSample* pSample) {
    if (pSample->mediaType) ++m_nQueuedChanges;
    if (m_pQueueTail)
        m_pQueueTail->next = pSample;
    else
        m_pQueueHead = pSample;
    m_pQueueTail = pSample;
}

void CEngineInput::RemoveQueueHead() {
    QueuedSample* pHead = m_pQueueHead;
    if (!pHead) return;
    m_pQueueHead = pHead->next;
    if (!m_pQueueHead) m_pQueueTail = nullptr;
    if (pHead->mediaType) {
        // Sent or lost, the packets behind it were framed with its description.
        --m_nQueuedChanges;
        SetDepartTrack(pHead->track);
        pHead->track = nullptr;
    }
    RecycleQueuedSample(pHead, &m_pSpare);
}

void CEngineInput::DropQueueHead() {
    QueuedSample* pHead = m_pQueueHead;
    if (!pHead) return;
    if (pHead->mediaType) {
        QueuedSample* pNext = pHead->next;
        if (!pNext) {
            m_bTypeUnannounced = true;
        } else if (!pNext->mediaType) {
            // The next packet is framed with the change: it carries it instead. The
            // count of queued changes stays; the departing description too.
            pNext->mediaType = std::move(pHead->mediaType);
            pNext->track = pHead->track;
            pHead->track = nullptr;
        }
    }
    RemoveQueueHead();
}

void CEngineInput::DisposeQueue() {
    if (m_nQueuedChanges > 0) m_bTypeUnannounced = true;
    while (m_pQueueHead) RemoveQueueHead();
}

void CEngineInput::SetDepartTrack(TrackInfo* pTrack) {
    delete m_pDepartTrack;
    m_pDepartTrack = pTrack;
}

void CEngineInput::ResetPacing() {
    SetLastStart(0);
    m_tWakeTime = -1;
    m_hWakeEvent.Reset();
}

bool CEngineInput::WakeIfPassed(REFERENCE_TIME tMinimum) {
    const REFERENCE_TIME tWake = m_tWakeTime.load();
    if (tWake == -1 || tMinimum <= tWake) return false;
    m_hWakeEvent.Set();
    m_tWakeTime = -1;
    return true;
}
