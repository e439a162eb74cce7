// Unpacking DivX-style packed B-frames, packet by packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libav/holders.h"
#include "source/packedvops.h"

namespace {

using Bytes = std::vector<BYTE>;

// Feeds hand-built packets to CPackedVopUnpacker and compares the bytes, key flags and dts that
// come back with written-out expectations. This operator joins the packets from Vop and UserData
// pieces. Unpacked sends a sequence through one unpacker in order, since a VOP held back from one
// packet leaves in a later one, then asks TakeRest for what is still held. The two table tests use
// that helper; the restart test calls the class itself, to put Restart between Unpack and
// TakeRest.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A VOP of 25 ticks a second: its start code, a header (type, modulo_time_base 0,
// increment 1, vop_coded) and a tag byte that tells the VOPs apart.
Bytes Vop(int type, bool bCoded, BYTE tag) {
    // tt 0 1 0000|1 1 c, then stuffing (0 1111).
    return {0x00, 0x00, 0x01, 0xB6, BYTE(type << 6 | 0x10), BYTE(bCoded ? 0xEF : 0xCF), tag, tag};
}
// The tags differ, so comparing whole packets also shows which VOP landed in which slot. kN and
// kN2 are the placeholders: 8 bytes long and with vop_coded 0.
const Bytes kI = Vop(0, true, 0xA0), kP = Vop(1, true, 0xA1), kB = Vop(2, true, 0xA2), kB2 = Vop(2, true, 0xA3),
            kP2 = Vop(1, true, 0xA4), kN = Vop(1, false, 0x7F), kN2 = Vop(1, false, 0x7E);
// A coded VOP as small as a placeholder.
const Bytes kTiny = Vop(1, true, 0xA5);
const Bytes kUserDataOnly = {0x00, 0x00, 0x01, 0xB2, 'h', 'i'};

// Adds no terminator: the text ends at what the caller appends, either an explicit zero or the
// leading 00 of the next start code. With nothing appended it runs to the end of the packet.
Bytes UserData(const std::string& text) {
    return Bytes{0x00, 0x00, 0x01, 0xB2} + Bytes(text.begin(), text.end());
}

struct Frame {
    Bytes bytes;
    bool bKey;
};

// Increments 0 to 24 take 5 bits, the width Vop writes: 0000 in one byte and 1 in the next.
// Another incrementBits would put vop_coded at the wrong bit.
Mpeg4LayerTiming Res25() {
    Mpeg4LayerTiming timing;
    timing.resolution = 25;
    timing.incrementBits = 5;
    return timing;
}

// Unpacks the packets (the n-th with dts n, duration 1) and takes the rest: the
// frames given, each with the dts of its slot (none for the rest).
std::vector<Frame> Unpacked(const std::vector<Frame>& packets, const Mpeg4LayerTiming& timing,
                            std::vector<int64_t>* pDts) {
    CPackedVopUnpacker unpacker;
    std::vector<Frame> out;
    for (size_t n = 0; n < packets.size(); ++n) {
        AVPacketHolder pPacket = NewPacket();
        // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning
        // a vector cannot do.
        EXPECT_EQ(av_new_packet(pPacket.get(), static_cast<int>(packets[n].bytes.size())), 0);
        std::copy(packets[n].bytes.begin(), packets[n].bytes.end(), pPacket->data);
        pPacket->dts = pPacket->pts = static_cast<int64_t>(n);
        pPacket->duration = 1;
        pPacket->flags = packets[n].bKey ? AV_PKT_FLAG_KEY : 0;
        // Unpack rewrites the packet in place, so the payload and the flag are read back
        // afterwards, while the dts is expected to stay that of the slot.
        EXPECT_TRUE(unpacker.Unpack(pPacket.get(), timing));
        out.push_back({Bytes(pPacket->data, pPacket->data + pPacket->size), (pPacket->flags & AV_PKT_FLAG_KEY) != 0});
        pDts->push_back(pPacket->dts);
    }
    AVPacketHolder pRest = NewPacket();
    if (unpacker.TakeRest(pRest.get())) {
        out.push_back({Bytes(pRest->data, pRest->data + pRest->size), (pRest->flags & AV_PKT_FLAG_KEY) != 0});
        pDts->push_back(pRest->dts);
        EXPECT_EQ(pRest->duration, 1);
    }
    // Taking the rest must empty the unpacker; if nothing was held, the second call has to fail
    // like the first.
    EXPECT_FALSE(unpacker.TakeRest(pRest.get()));
    return out;
}

TEST(PackedVopUnpacker, OneVopPerSlot) {
    const int64_t kNone = AV_NOPTS_VALUE;
    // out has one entry for each packet, plus one with dts kNone when a VOP is still held at the
    // end. Run of two: packet 0 gives kP and holds kB; packet 1 gives kB and holds kB2; packet 2,
    // a placeholder, is replaced by kB2, so nothing remains.
    const struct {
        const char* name;
        std::vector<Frame> in, out;
        std::vector<int64_t> dts;
        // False passes a default timing. vop_coded cannot then be located, so size decides: kTiny
        // is taken for a placeholder although it is coded, and kB goes out in its place.
        bool bLayerKnown;
    } cases[] = {
        {"unpacked stays", {{kI, true}, {kP, false}, {kB, false}}, {{kI, true}, {kP, false}, {kB, false}}, {0, 1, 2},
         true},
        {"pair, then its placeholder", {{kI, true}, {kP + kB, false}, {kN, false}, {kP2, false}},
         {{kI, true}, {kP, false}, {kB, false}, {kP2, false}}, {0, 1, 2, 3}, true},
        {"run of two: each B-frame a slot on", {{kP + kB, false}, {kB2, false}, {kN, false}},
         {{kP, false}, {kB, false}, {kB2, false}}, {0, 1, 2}, true},
        {"no placeholder: the last VOP given at the end", {{kP + kB, false}, {kP2, false}},
         {{kP, false}, {kB, false}, {kP2, false}}, {0, 1, kNone}, true},
        {"a key frame keeps its flag when it moves", {{kP + kB, false}, {kI, true}, {kN, false}},
         {{kP, false}, {kB, false}, {kI, true}}, {0, 1, 2}, true},
        {"a placeholder with nothing kept stays", {{kI, true}, {kN, false}}, {{kI, true}, {kN, false}}, {0, 1}, true},
        {"three VOPs: the first one apart", {{kP + kB + kB2, false}, {kN, false}}, {{kP, false}, {kB + kB2, false}},
         {0, 1}, true},
        {"two VOPs while one is kept: the kept one dropped", {{kP + kB, false}, {kN + kN2, false}},
         {{kP, false}, {kN, false}, {kN2, false}}, {0, 1, kNone}, true},
        {"a packet without VOP passes", {{kP + kB, false}, {kUserDataOnly, false}, {kN, false}},
         {{kP, false}, {kUserDataOnly, false}, {kB, false}}, {0, 1, 2}, true},
        {"an uncoded VOP of 20 bytes is no placeholder", {{kP + kB, false}, {kN + Bytes(12, 0xFF), false}},
         {{kP, false}, {kB, false}, {kN + Bytes(12, 0xFF), false}}, {0, 1, kNone}, true},
        {"a small coded VOP is no placeholder", {{kP + kB, false}, {kTiny, false}},
         {{kP, false}, {kB, false}, {kTiny, false}}, {0, 1, kNone}, true},
        {"without a layer, small is a placeholder", {{kP + kB, false}, {kTiny, false}}, {{kP, false}, {kB, false}},
         {0, 1}, false},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> dts;
        const std::vector<Frame> out = Unpacked(c.in, c.bLayerKnown ? Res25() : Mpeg4LayerTiming(), &dts);
        ASSERT_EQ(out.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].bytes, c.out[i].bytes) << c.name << ", packet " << i;
            EXPECT_EQ(out[i].bKey, c.out[i].bKey) << c.name << ", packet " << i;
        }
        EXPECT_EQ(dts, c.dts) << c.name;
    }
}

TEST(PackedVopUnpacker, PackedFlag) {
    // Clearing writes a zero over the p, so the packet keeps its length: 13 text bytes become 12
    // and a zero.
    const Bytes divx = UserData("DivX503b1393p"), cleared = UserData("DivX503b1393") + Bytes{0};
    const struct {
        const char* name;
        Bytes in, out;
    } cases[] = {
        {"one VOP", divx + kI, cleared + kI},
        {"the first string ending in p only", UserData("Xvid") + UserData("Lavcp") + divx + kI,
         UserData("Xvid") + UserData("Lavc") + Bytes{0} + divx + kI},
        {"p not at the end", UserData("DivX503b1393pX") + kI, UserData("DivX503b1393pX") + kI},
        {"p after the string's end", UserData("ab") + Bytes{0, 0, 'p', 0} + kI, UserData("ab") + Bytes{0, 0, 'p', 0} + kI},
        {"p at the end of the packet", kI + UserData("DivXp"), kI + UserData("DivXp")},
        {"a packed packet keeps it", divx + kP + kB, divx + kP},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> dts;
        // One packet goes in, but the packed case yields a second frame, the held kB, from
        // TakeRest; the loop compares the first frame alone.
        const std::vector<Frame> out = Unpacked({{c.in, true}}, Res25(), &dts);
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out[0].bytes, c.out) << c.name;
    }
}

TEST(PackedVopUnpacker, RestartForgetsTheKeptVop) {
    CPackedVopUnpacker unpacker;
    AVPacketHolder pPacket = NewPacket();
    const Bytes pair = kP + kB;
    ASSERT_EQ(av_new_packet(pPacket.get(), static_cast<int>(pair.size())), 0);
    std::copy(pair.begin(), pair.end(), pPacket->data);
    // Gives out kP and holds kB, which TakeRest would return were it not for the Restart below.
    ASSERT_TRUE(unpacker.Unpack(pPacket.get(), Res25()));
    unpacker.Restart();
    AVPacketHolder pRest = NewPacket();
    EXPECT_FALSE(unpacker.TakeRest(pRest.get()));
}

}  // namespace
