// Which of the tool's source filters reads each input: one streaming thread per
// filter, no more filters than processors (more threads than processors only
// hand the processors from one to another), the inputs' bytes shared out as evenly
// as the files allow.
#pragma once

#include <cstdint>
#include <vector>

// For inputs of the given sizes (bytes; unknown as 0), the group of each, from 0
// to min(inputs, processors) - 1 with every group used: the largest input first,
// each to the group with the fewest bytes so far (then the fewest inputs, then
// the lower group).
// Inputs of a group keep their order among themselves.
std::vector<int> GroupInputs(const std::vector<int64_t>& sizes, int nProcessors);
