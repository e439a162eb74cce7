// Unpacking packed B-frames.
#include "source/packedvops.h"

#include <utility>

namespace {

const size_t kNone = ~size_t(0);
// How far into a user data string the packed flag is looked for.
const size_t kUserDataReach = 255;

// What the unpacker needs to know of a packet's start codes.
struct PacketScan {
    int nVops = 0;
    size_t firstVop = kNone;    // offsets of start codes
    size_t secondVop = kNone;
    size_t packedFlag = kNone;  // of the 'p' of the first user data string ending in one
};

// The offset of a 'p' followed by a 0 in the user data at pData[from..], before
// its first two zero bytes; kNone when there is none.
size_t PackedFlagIn(const BYTE* pData, size_t cbData, size_t from) {
    for (size_t i = 0; i < kUserDataReach && from + i + 1 < cbData; ++i) {
        const BYTE* p = pData + from + i;
        if (p[0] == 0 && p[1] == 0) break;
        if (p[0] == 'p' && p[1] == 0) return from + i;
    }
    return kNone;
}

PacketScan Scan(const BYTE* pData, size_t cbData) {
    PacketScan scan;
    for (size_t at = FindMpeg4StartCode(pData, cbData, 0); at + 3 < cbData;
         at = FindMpeg4StartCode(pData, cbData, at + 3)) {
        const BYTE code = pData[at + 3];
        if (code == MPEG4_VOP_START_CODE) {
            if (++scan.nVops == 1) scan.firstVop = at;
            if (scan.nVops == 2) scan.secondVop = at;
        } else if (code == MPEG4_USER_DATA_START_CODE && scan.packedFlag == kNone) {
            scan.packedFlag = PackedFlagIn(pData, cbData, at + 4);
        }
    }
    return scan;
}

bool IsPlaceholder(const AVPacket& packet, const PacketScan& scan, const Mpeg4LayerTiming& timing) {
    if (scan.nVops != 1 || packet.size > MPEG4_PLACEHOLDER_MAX_SIZE) return false;
    Mpeg4VopHeader header;
    const size_t at = scan.firstVop + 4;
    // A VOP that cannot be read (its layer not known yet) counts by its size.
    return !ReadMpeg4VopHeader(packet.data + at, static_cast<size_t>(packet.size) - at, timing, &header) ||
           !header.bCoded;
}

}  // namespace

bool CPackedVopUnpacker::Unpack(AVPacket* pPacket, const Mpeg4LayerTiming& timing) {
    if (pPacket->duration > 0) m_nLastDuration = pPacket->duration;
    const PacketScan scan = Scan(pPacket->data, static_cast<size_t>(pPacket->size));
    if (scan.nVops <= 1 && scan.packedFlag != kNone) {
        if (av_packet_make_writable(pPacket) < 0) return false;
        pPacket->data[scan.packedFlag] = 0;
    }
    if (m_bHasKept) {
        if (IsPlaceholder(*pPacket, scan, timing)) return GiveKept(pPacket, false);
        if (scan.nVops == 1) return GiveKept(pPacket, true);
        if (scan.nVops >= 2) {
            av_packet_unref(m_pKept.get());
            m_bHasKept = false;
        }
    }
    if (scan.nVops >= 2) return KeepTail(pPacket, static_cast<int>(scan.secondVop));
    return true;
}

bool CPackedVopUnpacker::GiveKept(AVPacket* pPacket, bool bKeepPacket) {
    AVPacketHolder pOut = NewPacket();
    if (!pOut) return false;
    av_packet_move_ref(pOut.get(), m_pKept.get());
    pOut->pts = pPacket->pts;
    pOut->dts = pPacket->dts;
    pOut->duration = pPacket->duration;
    pOut->pos = pPacket->pos;
    pOut->stream_index = pPacket->stream_index;
    pOut->flags = (pPacket->flags & ~AV_PKT_FLAG_KEY) | (m_bKeptKey ? AV_PKT_FLAG_KEY : 0);
    m_bHasKept = bKeepPacket;
    if (bKeepPacket) {
        m_bKeptKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_move_ref(m_pKept.get(), pPacket);
    }
    av_packet_unref(pPacket);
    av_packet_move_ref(pPacket, pOut.get());
    return true;
}

bool CPackedVopUnpacker::KeepTail(AVPacket* pPacket, int from) {
    if (!m_pKept) m_pKept = NewPacket();
    if (!m_pKept || av_packet_ref(m_pKept.get(), pPacket) < 0) return false;
    m_pKept->data += from;
    m_pKept->size -= from;
    pPacket->size = from;
    m_bHasKept = true;
    m_bKeptKey = false;
    return true;
}

bool CPackedVopUnpacker::TakeRest(AVPacket* pPacket) {
    if (!m_bHasKept) return false;
    av_packet_move_ref(pPacket, m_pKept.get());
    pPacket->pts = pPacket->dts = AV_NOPTS_VALUE;
    pPacket->duration = m_nLastDuration;
    pPacket->flags = m_bKeptKey ? AV_PKT_FLAG_KEY : 0;
    m_bHasKept = false;
    return true;
}

void CPackedVopUnpacker::Restart() {
    if (m_pKept) av_packet_unref(m_pKept.get());
    m_bHasKept = false;
    m_bKeptKey = false;
    m_nLastDuration = 0;
}
