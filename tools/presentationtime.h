// The presentation time of an output sample: the tool's sources time each sample
// by its decode time and carry the composition offset (presentation minus decode
// time, 100 ns units) in its media time, which the multiplexer passes on.
#pragma once

#include "platform/platform.h"

// tStart + tOffset into *ptPresentation; false (and *ptPresentation untouched)
// when the sum does not fit a REFERENCE_TIME.
bool PresentationTime(REFERENCE_TIME tStart, LONGLONG tOffset, REFERENCE_TIME* ptPresentation);
