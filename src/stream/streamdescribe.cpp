// Text descriptions of a track table block and of a packet, read with the
// stream's own readers.
#include "stream/streamdescribe.h"

#include <cstdint>

#include "stream/muxstreamtypes.h"
#include "stream/packet.h"
#include "stream/packetreader.h"
#include "stream/trackentry.h"
#include "stream/tracktablereader.h"

namespace {

// Turns a track table block or a packet into text by decoding it with ReadTrackEntry and
// SplitPacket, so the output shows what those readers see. DescribeTrackTable moves through the
// block by the length DescribeEntry reports for each entry and stops at the first one cut short,
// because no later entry can be located after it. Text gathered up to that point is still
// returned. This constant caps the payload bytes printed for a packet; configuration bytes are
// printed in full.
const size_t MAX_PAYLOAD_SHOWN = 16;

// Writes the high nibble first and puts a space between bytes, not after the last: B0 01 gives "b0
// 01". With cb 0 the result is empty and p is not read.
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
// Kept apart from Field because a negative value converted to uint64_t would print as a huge
// number: -1 would become 18446744073709551615.
std::string SignedField(const char* name, int64_t value) {
    return std::string(" ") + name + "=" + std::to_string(value);
}

// Describes the entry at p (cbLeft bytes left in the block) and sets *pcbEntry to
// its length; returns false when the entry is cut short.
bool DescribeEntry(const BYTE* p, size_t cbLeft, std::string* pText, size_t* pcbEntry) {
    *pText += "  [Track]";
    MuxTrack track;
    size_t cbConfig = 0;
    const TrackEntryRead read = ReadTrackEntry(p, cbLeft, &track, &cbConfig);
    // No field of track has been read in this case, so only the number of bytes left is printed.
    if (read == TrackEntryRead::HeadCutShort) {
        *pText += " truncated:" + Field("headBytes", cbLeft) + "\n";
        return false;
    }
    *pText += Field("streamId", track.streamId) + SignedField("streamType", track.streamType) + " (" +
              StreamTypeName(track.streamType) + ")" + Field("rate", track.rate) + Field("width", track.width) +
              Field("height", track.height) + Field("configSize", cbConfig);
    // The head was whole, so its fields are already in the text and the subtraction cannot wrap.
    // With cbLeft 20 and a stated length of 5, the line ends in configBytes=2.
    if (read == TrackEntryRead::ConfigCutShort) {
        *pText += " truncated:" + Field("configBytes", cbLeft - MUX_ENTRY_HEAD_SIZE) + "\n";
        return false;
    }
    if (cbConfig > 0) *pText += " config=" + Hex(track.config.data(), cbConfig);
    *pText += "\n";
    *pcbEntry = MUX_ENTRY_HEAD_SIZE + cbConfig;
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
    // Each entry accepted above lies wholly inside the block, so offset is at most cbBlock and the
    // difference is the exact surplus.
    if (offset < cbBlock) text += "  trailing:" + Field("bytes", cbBlock - offset) + "\n";
    return text;
}

std::string DescribePacket(const BYTE* pPacket, size_t cbPacket, bool bTimeBlock) {
    std::string text = "[Packet]" + Field("size", cbPacket);
    MuxPacketView view;
    if (!SplitPacket(pPacket, cbPacket, bTimeBlock, &view))
        return text + " truncated:" + Field("headBytesExpected", PacketLength(0, bTimeBlock)) + "\n";
    text += Field("streamId", view.streamId) + Field("reserved", view.reserved);
    if (bTimeBlock) text += SignedField("T", view.tTimeValue) + SignedField("T2", view.tTimeCopy);
    text += Field("payloadSize", view.cbPayload);
    if (view.cbPayload > 0) {
        const size_t cbShown = view.cbPayload < MAX_PAYLOAD_SHOWN ? view.cbPayload : MAX_PAYLOAD_SHOWN;
        text += " payload=" + Hex(view.pPayload, cbShown);
        if (cbShown < view.cbPayload) text += " ...";
    }
    return text + "\n";
}
