// KeepFreedMemoryForReuse with glibc's mallopt.
#include "platform/allocator.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // No fast bins: with them every request of a large bin's size (a 1 KiB read
    // buffer is one) first merges all the small blocks freed since, which a
    // stream of small packets makes a cost on every read.
    mallopt(M_MXFAST, 0);
}
