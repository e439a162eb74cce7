// The C library's allocator tuned for a process that streams: large blocks freed
// and allocated again at a steady rate (libavformat's fragment buffers, the
// multiplexer's output samples) are kept for reuse instead of being handed back to
// the system each time and faulted in again page by page.
#pragma once

// Natively (glibc): blocks up to 32 MiB come from the heap rather than from a
// mapping of their own, and up to 64 MiB of free memory is kept at a heap's top
// (both fixed, so the allocator's own adjustment no longer moves them); small
// blocks are freed straight into the bins, with no fast bins to merge later. A
// no-op on Windows, whose heap keeps freed blocks by itself. Call once, first thing.
void KeepFreedMemoryForReuse();
