#include "tools/presentationtime.h"

bool PresentationTime(REFERENCE_TIME tStart, LONGLONG tOffset, REFERENCE_TIME* ptPresentation) {
    REFERENCE_TIME t = 0;
    // The offset comes with the stream: a sum out of range means no usable time.
    if (__builtin_add_overflow(tStart, tOffset, &t)) return false;
    *ptPresentation = t;
    return true;
}
