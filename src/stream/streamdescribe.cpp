// Text descriptions of a track table block and of a packet.
#include "stream/streamdescribe.h"

#include <cstdint>

#include "stream/bytes.h"
#include "stream/muxstreamtypes.h"
#include "stream/packet.h"
#include "stream/trackinfo.h"

namespace {

const size_t MAX_PAYLOAD_SHOWN = 16;

std::string Hex(const BYTE* p, size_t cb) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < cb; ++i) {
        if (i > 0) text += ' ';
        text += digits[p[i] >> 4];
        text += digits[p[i] & 0x0F];
    }
    return text;
}

std::string Field(const char* name, uint64_t value) { return std::string(" ") + name + "=" + std::to_string(value); }
std::string SignedField(const char* name, int64_t value) {
    return std::string(" ") + name + "=" + std::to_string(value);
}

// Describes the entry at p (cbLeft bytes left in the block) and sets *pcbEntry to
// its length; returns false when the entry is cut short.
bool DescribeEntry(const BYTE* p, size_t cbLeft, std::string* pText, size_t* pcbEntry) {
    *pText += "  [Track]";
    if (cbLeft < TrackInfo::ENTRY_HEAD_SIZE) {
        *pText += " truncated:" + Field("headBytes", cbLeft) + "\n";
        return false;
    }
    const int8_t streamType = static_cast<int8_t>(p[1]);
    const uint32_t cbConfig = LoadLe32(p + 14);
    *pText += Field("streamId", p[0]) + SignedField("streamType", streamType) + " (" + StreamTypeName(streamType) +
              ")" + Field("rate", LoadLe32(p + 2)) + Field("width", LoadLe32(p + 6)) +
              Field("height", LoadLe32(p + 10)) + Field("configSize", cbConfig);
    const size_t cbBody = cbLeft - TrackInfo::ENTRY_HEAD_SIZE;
    if (cbConfig > cbBody) {
        *pText += " truncated:" + Field("configBytes", cbBody) + "\n";
        return false;
    }
    if (cbConfig > 0) *pText += " config=" + Hex(p + TrackInfo::ENTRY_HEAD_SIZE, cbConfig);
    *pText += "\n";
    *pcbEntry = TrackInfo::ENTRY_HEAD_SIZE + cbConfig;
    return true;
}

}  // namespace

std::string DescribeTrackTable(const BYTE* pBlock, size_t cbBlock) {
    std::string text = "[TrackTable]" + Field("size", cbBlock);
    if (pBlock == nullptr || cbBlock == 0) return text + " truncated: no count byte\n";
    text += Field("count", pBlock[0]) + "\n";
    size_t offset = 1;
    for (unsigned i = 0; i < pBlock[0]; ++i) {
        size_t cbEntry = 0;
        if (!DescribeEntry(pBlock + offset, cbBlock - offset, &text, &cbEntry)) return text;
        offset += cbEntry;
    }
    if (offset < cbBlock) text += "  trailing:" + Field("bytes", cbBlock - offset) + "\n";
    return text;
}

std::string DescribePacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock) {
    const size_t cbHead = PacketLength(0, bTimeBlock);
    std::string text = "[Packet]" + Field("size", cbPacket);
    if (pPacket == nullptr || cbPacket < cbHead) return text + " truncated:" + Field("headBytesExpected", cbHead) + "\n";
    text += Field("streamId", pPacket[0]) + Field("reserved", pPacket[1]);
    if (bTimeBlock)
        text += SignedField("T", static_cast<int64_t>(LoadLe64(pPacket + 2))) +
                SignedField("T2", static_cast<int64_t>(LoadLe64(pPacket + 10)));
    const size_t cbPayload = cbPacket - cbHead;
    text += Field("payloadSize", cbPayload);
    if (cbPayload > 0) {
        const size_t cbShown = cbPayload < MAX_PAYLOAD_SHOWN ? cbPayload : MAX_PAYLOAD_SHOWN;
        text += " payload=" + Hex(pPacket + cbHead, cbShown);
        if (cbShown < cbPayload) text += " ...";
    }
    return text + "\n";
}
