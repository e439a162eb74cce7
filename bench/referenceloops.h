// The loops the benchmark measures the multiplexer against, each timed over
// nPackets packets of cbPayload bytes: a plain memcpy of the payload, and the bare
// limit of framing, a loop that writes the 2-byte packet head and the payload into
// a ring of packet buffers.
#pragma once

#include <cstddef>

// Seconds for nPackets memcpy calls of cbPayload bytes.
double TimeMemcpy(size_t cbPayload, size_t nPackets);
// Seconds for framing nPackets packets into a ring of buffers.
double TimeBareLoop(size_t cbPayload, size_t nPackets);
