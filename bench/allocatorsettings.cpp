// glibc's malloc thresholds, fixed with mallopt.
#include "allocatorsettings.h"

#include <malloc.h>

// Each mallopt call runs even after an earlier refusal, because bOk is tested last; one refusal
// makes the result false.
bool PinAllocatorSettings() {
    const int kMiB = 1 << 20;
    bool bOk = mallopt(M_MMAP_THRESHOLD, 32 * kMiB) == 1;
    bOk = mallopt(M_TRIM_THRESHOLD, 512 * kMiB) == 1 && bOk;
    bOk = mallopt(M_TOP_PAD, 64 * kMiB) == 1 && bOk;
    return bOk;
}
