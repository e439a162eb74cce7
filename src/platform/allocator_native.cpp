// KeepFreedMemoryForReuse with glibc's mallopt.
#include "platform/allocator.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
