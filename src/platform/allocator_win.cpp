// KeepFreedMemoryForReuse: nothing to tune in the Windows heap.
#include "platform/allocator.h"

void KeepFreedMemoryForReuse() {}
