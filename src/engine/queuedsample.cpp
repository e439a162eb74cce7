// Allocation, reuse and disposal of queued packet records.
#include "engine/queuedsample.h"

#include <new>

#include "base/mediatype.h"
#include "stream/trackinfo.h"

namespace {

void FreeBlock(QueuedSample* pSample) {
    pSample->~QueuedSample();
    ::operator delete(static_cast<void*>(pSample));
}

// Frees what the record owns besides its block (most records own nothing).
void ForgetContents(QueuedSample* pSample) {
    if (pSample->mediaType) DeleteMediaType(pSample->mediaType);
    if (pSample->track) delete pSample->track;
}

}  // namespace

QueuedSample* NewQueuedSample(LONG cbPacket, QueuedSample** pSpare) {
    const LONG cbRoom = cbPacket > 0 ? cbPacket : 1;
    if (pSpare && *pSpare) {
        QueuedSample* pKept = *pSpare;
        *pSpare = nullptr;
        if (pKept->capacity >= cbRoom) {
            const LONG capacity = pKept->capacity;
            *pKept = QueuedSample{};
            pKept->capacity = capacity;
            pKept->packet = reinterpret_cast<BYTE*>(pKept + 1);
            return pKept;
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
    pSample->mediaType = nullptr;
    pSample->track = nullptr;
    if (*pSpare && (*pSpare)->capacity >= pSample->capacity) {
        FreeBlock(pSample);
        return;
    }
    if (*pSpare) FreeBlock(*pSpare);
    *pSpare = pSample;
}
