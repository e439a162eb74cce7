// Which of the tool's source filters reads each input. Each filter has one
// streaming thread, and every thread's deliveries meet at the multiplexer's one
// receive lock, so a second thread pays only where reading and parsing outweigh
// those hand-offs: large inputs with processors to spare.
#pragma once

#include <cstdint>
#include <vector>

#include "source/streamselect.h"

// Input bytes a source thread is worth: a shorter run loses more to the threads'
// hand-offs at the multiplexer than it gains by reading in parallel.
inline constexpr int64_t SOURCE_BYTES_PER_THREAD = int64_t(64) << 20;

// How many source threads read inputs of the given sizes (bytes; unknown as 0):
// one per SOURCE_BYTES_PER_THREAD begun, no more than the inputs, and no more than
// nProcessors less one (the output's writes run on a thread of their own); at
// least one.
int SourceThreadCount(const std::vector<int64_t>& sizes, int nProcessors);

// The sizes of the inputs' files in bytes (-1 where one is not known).
std::vector<int64_t> InputSizes(const std::vector<SelectedInput>& inputs);

// For inputs of the given sizes, the group of each, from 0 to
// min(inputs, nGroups) - 1 with every group used: the largest input first, each
// to the group with the fewest bytes so far (then the fewest inputs, then the
// lower group). Inputs of a group keep their order among themselves.
std::vector<int> GroupInputs(const std::vector<int64_t>& sizes, int nGroups);
