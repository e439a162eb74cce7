// The order in which the host's graph changes the state of its filters: every filter
// comes before every filter upstream of it (renderers first, sources last).
#pragma once

#include <vector>

#include "platform/platform.h"

// The filters reordered downstream-first, following the connections of their output
// pins. Peers outside the list are ignored; a cycle is broken where it is met.
// Filters that are not connected keep their relative order. No reference is taken.
std::vector<IBaseFilter*> OrderDownstreamFirst(const std::vector<IBaseFilter*>& filters);
