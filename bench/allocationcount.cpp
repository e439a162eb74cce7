// glibc's allocator under a counting front: the executable's malloc family takes
// precedence over the C library's, and each call goes on to glibc's own entry.
#include "allocationcount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t cb);
void* __libc_calloc(size_t n, size_t cb);
void* __libc_realloc(void* p, size_t cb);
void* __libc_memalign(size_t alignment, size_t cb);
void __libc_free(void* p);
}

namespace {
std::atomic<long long> g_nAllocations{0};
void Count() { g_nAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

long long AllocationCount() { return g_nAllocations.load(std::memory_order_relaxed); }

extern "C" {

void* malloc(size_t cb) {
    Count();
    return __libc_malloc(cb);
}

void* calloc(size_t n, size_t cb) {
    Count();
    return __libc_calloc(n, cb);
}

// A realloc that only resizes is no new allocation.
void* realloc(void* p, size_t cb) {
    if (!p) Count();
    return __libc_realloc(p, cb);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t cb) {
    Count();
    return __libc_memalign(alignment, cb);
}

void* aligned_alloc(size_t alignment, size_t cb) {
    Count();
    return __libc_memalign(alignment, cb);
}

int posix_memalign(void** pp, size_t alignment, size_t cb) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, cb);
    if (!p && cb) return ENOMEM;
    *pp = p;
    return 0;
}

}  // extern "C"
