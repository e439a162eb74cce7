// Composition offsets carried as media times.
#include "stream/compositionoffset.h"

HRESULT SetCompositionOffset(IMediaSample* pSample, const LONGLONG* pOffset) {
    LONGLONG tOffset = pOffset ? *pOffset : 0;
    return pOffset ? pSample->SetMediaTime(&tOffset, &tOffset) : pSample->SetMediaTime(nullptr, nullptr);
}

bool ReadPresentationTime(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME* ptPresentation) {
    LONGLONG tOffset = 0;
    if (pSample->GetMediaTime(&tOffset, &tOffset) != S_OK) return false;
    return PresentationTime(tStart, tOffset, ptPresentation);
}

bool PresentationTime(REFERENCE_TIME tStart, LONGLONG tOffset, REFERENCE_TIME* ptPresentation) {
    REFERENCE_TIME t = 0;
    // The offset comes with the stream: a sum out of range means no usable time.
    if (__builtin_add_overflow(tStart, tOffset, &t)) return false;
    *ptPresentation = t;
    return true;
}
