// Packet splitting with the time block told from the packet's bytes.
#include "tools/muxpacket.h"

#include "stream/packet.h"

namespace {

// Splits a packet without copying: the view points into the caller's bytes, which must outlive it.
// The time block is recognised by computing the expected time value and comparing it with both
// little-endian 64-bit fields.
LONGLONG ReadInt64(const BYTE* p) {
    unsigned long long value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return static_cast<LONGLONG>(value);
}

}  // namespace

bool SplitMuxPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                    MuxPacketView* pView) {
    if (!pPacket || cbPacket < MUX_PACKET_HEAD_SIZE) return false;
    *pView = MuxPacketView();
    pView->streamId = pPacket[0];
    size_t cbHead = MUX_PACKET_HEAD_SIZE;
    // A packet of 2 to 17 bytes cannot hold the block, so all after its head is payload; 18
    // matching bytes leave a payload of 0.
    if (cbPacket >= MUX_PACKET_HEAD_SIZE + MUX_TIME_BLOCK_SIZE) {
        const LONGLONG t = ComputeTimeValue(dwRate, tStart);
        if (ReadInt64(pPacket + 2) == t && ReadInt64(pPacket + 10) == t) {
            pView->bTimeBlock = true;
            pView->tTimeValue = t;
            cbHead += MUX_TIME_BLOCK_SIZE;
        }
    }
    pView->pPayload = pPacket + cbHead;
    pView->cbPayload = cbPacket - cbHead;
    return true;
}
