// The allocator settings the benchmark runs under, so that the multiplexer and
// libavformat see the same fixed behaviour of glibc's malloc from run to run.
#pragma once

// Fixes glibc's thresholds: blocks up to 32 MiB (every payload here) come from the
// heap rather than a mapping of their own, freed memory at the heap's top is kept
// (trimmed only beyond 512 MiB), and the heap grows 64 MiB at a time. Left alone,
// the mapping threshold moves with the sizes freed so far, so that the same case
// may fault in fresh pages for every packet in one run and for none in the next.
// Returns false when glibc refused a setting. Call first thing in main.
bool PinAllocatorSettings();
