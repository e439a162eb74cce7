// CPackedVopUnpacker: undoes DivX-style packed B-frames in one MPEG-4 Part 2
// stream, packet by packet in decode order, as ffmpeg's mpeg4_unpack_bframes
// bitstream filter does. Such a stream stores a reference VOP and the B-VOP after
// it in one packet and sends an N-VOP placeholder (one uncoded VOP of at most
// 19 bytes) in the next packet's place. The unpacker leaves the first VOP in the
// packet, keeps the rest, and gives the kept VOP in the place of the next packet
// that is a placeholder (dropped) or a single VOP (which is kept in its turn), so
// that each VOP gets its own decode time slot. A user data string that ends in
// the packed flag 'p' loses it (its 'p' becomes 0) in packets of one VOP or none.
// A packet with two VOPs or more while one is kept drops the kept one, as the
// filter does (there is no slot left for it); the VOP still kept at the end of the
// stream is given too (TakeRest), where the filter drops it.
#pragma once

#include "libav/holders.h"
#include "libav/libav.h"
#include "source/mpeg4headers.h"

// The size up to which a single VOP can be a placeholder.
inline constexpr int MPEG4_PLACEHOLDER_MAX_SIZE = 19;

class CPackedVopUnpacker {
public:
    // Unpacks the next packet in place (its times, duration and position stay
    // with its slot; the key-frame flag goes with the VOP). timing: the stream's
    // layer timing so far (resolution 0 when unknown); when known, a placeholder
    // must be uncoded. False when no memory is left (the packet is then unusable).
    bool Unpack(AVPacket* pPacket, const Mpeg4LayerTiming& timing);
    // The VOP still kept, into the empty *pPacket, without times (so that it
    // starts where the last packet stopped), lasting as long as the last packet;
    // false when none is kept.
    bool TakeRest(AVPacket* pPacket);
    // Nothing kept, as at the stream's start.
    void Restart();

private:
    // Puts the kept VOP into the packet's slot; bKeepPacket: the packet's data
    // becomes the kept VOP (else it is dropped). False when no memory is left.
    bool GiveKept(AVPacket* pPacket, bool bKeepPacket);
    // Keeps the bytes from `from` on and leaves the packet the bytes before.
    bool KeepTail(AVPacket* pPacket, int from);

    AVPacketHolder m_pKept;      // its data, when m_bHasKept
    bool m_bHasKept = false;
    bool m_bKeptKey = false;     // the kept VOP's key-frame flag
    int64_t m_nLastDuration = 0; // the last packet's
};
