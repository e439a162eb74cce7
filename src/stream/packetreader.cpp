// Packet splitting, with the framing known or told from the packet's bytes.
#include "stream/packetreader.h"

#include "stream/bytes.h"
#include "stream/packet.h"

// Splits a packet into its head fields and a payload that points into the caller's bytes, which
// must therefore outlive the view. SplitMuxPacket tries the timed framing first and falls back to
// the plain one.
bool SplitPacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock, MuxPacketView* pView) {
    const size_t cbHead = PacketLength(0, bTimeBlock);
    if (!pPacket || cbPacket < cbHead) return false;
    *pView = MuxPacketView();
    pView->streamId = pPacket[0];
    pView->reserved = pPacket[1];
    pView->bTimeBlock = bTimeBlock;
    if (bTimeBlock) {
        pView->tTimeValue = static_cast<LONGLONG>(LoadLe64(pPacket + MUX_PACKET_HEAD_SIZE));
        pView->tTimeCopy = static_cast<LONGLONG>(LoadLe64(pPacket + MUX_PACKET_HEAD_SIZE + 8));
    }
    pView->pPayload = pPacket + cbHead;
    pView->cbPayload = cbPacket - cbHead;
    return true;
}

bool SplitMuxPacket(const BYTE* pPacket, size_t cbPacket, DWORD dwRate, REFERENCE_TIME tStart,
                    MuxPacketView* pView) {
    // A local view keeps a rejected guess out of *pView.
    MuxPacketView timed;
    if (SplitPacket(pPacket, cbPacket, true, &timed)) {
        const LONGLONG t = ComputeTimeValue(dwRate, tStart);
        // At rate 1000 a start of 5000000 gives T = 500; unless both fields hold 500, those 16
        // bytes count as payload.
        if (timed.tTimeValue == t && timed.tTimeCopy == t) {
            *pView = timed;
            return true;
        }
    }
    return SplitPacket(pPacket, cbPacket, false, pView);
}
