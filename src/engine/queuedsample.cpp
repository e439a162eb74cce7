// Allocation and disposal of queued packet records.
#include "engine/queuedsample.h"

#include <new>

#include "base/mediatype.h"
#include "stream/trackinfo.h"

QueuedSample* NewQueuedSample(LONG cbPacket) {
    QueuedSample* pSample = new (std::nothrow) QueuedSample;
    if (!pSample) return nullptr;
    pSample->packet = new (std::nothrow) BYTE[cbPacket > 0 ? cbPacket : 1];
    if (!pSample->packet) {
        delete pSample;
        return nullptr;
    }
    return pSample;
}

void DeleteQueuedSample(QueuedSample* pSample) {
    if (!pSample) return;
    delete[] pSample->packet;
    DeleteMediaType(pSample->mediaType);
    delete pSample->track;
    delete pSample;
}
