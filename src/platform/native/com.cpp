// Task memory for format blocks in the native build.
#include <cstdlib>

#include "../platform.h"

extern "C" void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
extern "C" void CoTaskMemFree(void* pv) { std::free(pv); }
