// Allocation, reuse and disposal of queued packet records.
#include "engine/queuedsample.h"

#include <new>

#include "stream/trackinfo.h"

namespace {

void FreeBlock(QueuedSample* pSample) {
    pSample->~QueuedSample();
    ::operator delete(static_cast<void*>(pSample));
}

// Frees what the record owns besides its block (most records own nothing).
void ForgetContents(QueuedSample* pSample) {
    pSample->mediaType.reset();
    if (pSample->track) delete pSample->track;
}

}  // namespace

QueuedSample* NewQueuedSample(LONG cbPacket, QueuedSample** pSpare) {
    const LONG cbRoom = cbPacket > 0 ? cbPacket : 1;
    if (pSpare && *pSpare) {
        QueuedSample* pKept = *pSpare;
        *pSpare = nullptr;
        if (pKept->capacity >= cbRoom) {
            // A kept record owns nothing (RecycleQueuedSample forgot its contents):
            // a fresh record takes its storage in place, with nothing to destroy.
            const LONG capacity = pKept->capacity;
            QueuedSample* pSample = new (pKept) QueuedSample;
            pSample->capacity = capacity;
            pSample->packet = reinterpret_cast<BYTE*>(pSample + 1);
            return pSample;
        }
        FreeBlock(pKept);
    }
    void* pBlock = ::operator new(sizeof(QueuedSample) + static_cast<size_t>(cbRoom), std::nothrow);
    if (!pBlock) return nullptr;
    QueuedSample* pSample = new (pBlock) QueuedSample;
    pSample->capacity = cbRoom;
    pSample->packet = reinterpret_cast<BYTE*>(pSample + 1);
    return pSample;
}

void DeleteQueuedSample(QueuedSample* pSample) {
    if (!pSample) return;
    ForgetContents(pSample);
    FreeBlock(pSample);
}

void RecycleQueuedSample(QueuedSample* pSample, QueuedSample** pSpare) {
    if (!pSample) return;
    ForgetContents(pSample);
    pSample->track = nullptr;
    if (*pSpare && (*pSpare)->capacity >= pSample->capacity) {
        FreeBlock(pSample);
        return;
    }
    if (*pSpare) FreeBlock(*pSpare);
    *pSpare = pSample;
}
