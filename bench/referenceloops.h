// The loops the benchmark measures the multiplexer against, each timed over
// nPackets packets of cbPayload bytes: a plain memcpy of the payload, and the bare
// limit of framing, a loop that writes the 2-byte packet head and the payload into
// a ring of packet buffers; and that loop with the locking the sample protocol
// needs per packet in any thread-safe form.
#pragma once

#include <cstddef>

// Seconds for nPackets memcpy calls of cbPayload bytes.
double TimeMemcpy(size_t cbPayload, size_t nPackets);
// Seconds for framing nPackets packets into a ring of buffers.
double TimeBareLoop(size_t cbPayload, size_t nPackets);
// Seconds for the bare loop with, per packet, the locks the protocol takes: a
// buffer taken from and given back to each of two pools (the feed's and the
// output's allocator, each a spin lock taken and let go twice) and the receive
// lock taken and let go: six atomic read-modify-writes, uncontended.
double TimeLockedLoop(size_t cbPayload, size_t nPackets);
