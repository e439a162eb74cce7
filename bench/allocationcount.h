// Counts every heap allocation of the process (malloc and its relatives, which
// operator new and libavformat's av_malloc both reach), so that a benchmark can
// report allocations per packet on one thread's path.
#pragma once

// Allocations made so far by the whole process.
long long AllocationCount();
