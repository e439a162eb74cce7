// Packet framing: the time value T, the packet bytes and the refusal of a packet
// that does not fit its buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "stream/packet.h"

namespace {

const BYTE GUARD = 0x5A;

TEST(TimeValue, ScalesStartTimesAndTruncatesTowardZero) {
    struct Case {
        DWORD scale;
        REFERENCE_TIME start;
        LONGLONG expected;
    } cases[] = {
        {48000, 5000000, 24000},           // audio at 48 kHz, 0.5 s
        {44100, 10000000, 44100},          // audio at 44.1 kHz, one second
        {25000, 400000, 1000},             // 25 frames per second: the second frame
        {25000, -1, 0},                    // -0.0025 truncates toward zero
        {25000, -400001, -1000},           // -1000.0025 truncates toward zero
        {25000, 399999, 999},              // 999.9975 truncates toward zero
        {MUX_DEFAULT_TIME_SCALE, 12345678, 1234},  // the default scale counts milliseconds
        {0, 123456789, 0},                 // scale 0
        {0xFFFFFFFFu, 10000000, -1},       // the 32-bit scale is widened as a signed value
        {0x80000000u, 10000000, -2147483648LL},
        {0x7FFFFFFFu, 1LL << 40, -109951},  // product wraps: (2^71 - 2^40) mod 2^64 = -2^40
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTimeValue(c.scale, c.start), c.expected) << c.scale << " " << c.start;
}

TEST(Packet, LengthAddsTheHead) {
    EXPECT_EQ(PacketLength(0, false), 2u);
    EXPECT_EQ(PacketLength(0, true), 18u);
    EXPECT_EQ(PacketLength(1000, false), 1002u);
    EXPECT_EQ(PacketLength(1000, true), 1018u);
}

TEST(Packet, EmptySampleWithoutTimeBlockIsTwoBytes) {
    BYTE buffer[2 + 4];
    std::fill(std::begin(buffer), std::end(buffer), GUARD);
    size_t cbPacket = 0;
    ASSERT_EQ(WritePacket(buffer, 2, 7, false, 0, nullptr, 0, &cbPacket), S_OK);
    EXPECT_EQ(cbPacket, 2u);
    const std::vector<BYTE> expected = {
        0x07,  // stream id 7
        0x00,  // reserved
        GUARD, GUARD, GUARD, GUARD,  // untouched behind the packet
    };
    EXPECT_EQ(std::vector<BYTE>(std::begin(buffer), std::end(buffer)), expected);
}

TEST(Packet, AudioAt48kHzCarriesTheTimeBlock) {
    const BYTE payload[] = {0xAB, 0xCD, 0xEF};
    const LONGLONG t = ComputeTimeValue(48000, 5000000);
    std::vector<BYTE> buffer(64, GUARD);
    size_t cbPacket = 0;
    ASSERT_EQ(WritePacket(buffer.data(), buffer.size(), 2, true, t, payload, 3, &cbPacket), S_OK);
    const std::vector<BYTE> expected = {
        0x02,                                            // stream id 2
        0x00,                                            // reserved
        0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T = 24000 at offset 2
        0xC0, 0x5D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // T again at offset 10
        0xAB, 0xCD, 0xEF,                                // payload from offset 18
    };
    ASSERT_EQ(cbPacket, expected.size());
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + cbPacket), expected);
    EXPECT_EQ(buffer[cbPacket], GUARD);
}

TEST(Packet, NegativeTimeAndLowBitsOfTheStreamId) {
    const BYTE payload[] = {0x01};
    BYTE buffer[19];
    size_t cbPacket = 0;
    ASSERT_EQ(WritePacket(buffer, sizeof(buffer), 0x1F3, true, -2, payload, 1, &cbPacket), S_OK);
    const std::vector<BYTE> expected = {
        0xF3,                                            // stream id 0x1F3, low 8 bits
        0x00,                                            // reserved
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // T = -2, two's complement
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // T again
        0x01,                                            // payload
    };
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + cbPacket), expected);
}

TEST(Packet, RefusesWhatDoesNotFitAndWritesNothing) {
    const BYTE payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        bool bTimeBlock;
        size_t cbPayload;
        size_t cbBuffer;
        HRESULT expected;
    } cases[] = {
        {false, 3, 4, VFW_E_BUFFER_OVERFLOW},   // needs 5
        {false, 3, 5, S_OK},                    // exactly fits
        {false, 0, 1, VFW_E_BUFFER_OVERFLOW},   // not even the head fits
        {false, 0, 0, VFW_E_BUFFER_OVERFLOW},   // no room at all
        {true, 0, 17, VFW_E_BUFFER_OVERFLOW},   // the time block needs 18
        {true, 0, 18, S_OK},                    // exactly the head with the time block
        {true, 10, 27, VFW_E_BUFFER_OVERFLOW},  // needs 28
        {true, 10, 28, S_OK},                   // exactly fits
        {true, SIZE_MAX, 100, VFW_E_BUFFER_OVERFLOW},   // head + payload would wrap
        {false, SIZE_MAX - 1, 100, VFW_E_BUFFER_OVERFLOW},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> buffer(c.cbBuffer + 8, GUARD);  // 8 guard bytes behind the capacity
        size_t cbPacket = 12345;
        const HRESULT hr = WritePacket(buffer.data(), c.cbBuffer, 1, c.bTimeBlock, 99, payload, c.cbPayload, &cbPacket);
        EXPECT_EQ(hr, c.expected) << c.cbPayload << " in " << c.cbBuffer;
        const size_t cbWritten = SUCCEEDED(hr) ? PacketLength(c.cbPayload, c.bTimeBlock) : 0;
        if (SUCCEEDED(hr)) EXPECT_EQ(cbPacket, cbWritten);
        else EXPECT_EQ(cbPacket, 12345u) << "length reported for a refused packet";
        for (size_t i = cbWritten; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], GUARD) << "byte " << i << " written";
    }
}

TEST(Packet, RefusesMissingPointers) {
    BYTE buffer[32];
    const BYTE payload[1] = {0};
    size_t cbPacket = 0;
    EXPECT_EQ(WritePacket(nullptr, 32, 1, false, 0, payload, 1, &cbPacket), E_POINTER);
    EXPECT_EQ(WritePacket(buffer, 32, 1, false, 0, payload, 1, nullptr), E_POINTER);
    EXPECT_EQ(WritePacket(buffer, 32, 1, false, 0, nullptr, 1, &cbPacket), E_POINTER);
    EXPECT_EQ(WritePacket(buffer, 32, 1, false, 0, nullptr, 0, &cbPacket), S_OK);  // no payload needs no pointer
}

TEST(Packet, LengthMatchesBytesWritten) {
    std::vector<BYTE> payload(4096);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(i * 7);
    for (bool bTimeBlock : {false, true}) {
        for (size_t cbPayload : {size_t(0), size_t(1), size_t(17), size_t(4096)}) {
            const size_t cbExpected = PacketLength(cbPayload, bTimeBlock);
            std::vector<BYTE> buffer(cbExpected, GUARD);
            size_t cbPacket = 0;
            ASSERT_EQ(WritePacket(buffer.data(), buffer.size(), 3, bTimeBlock, 5, payload.data(), cbPayload, &cbPacket),
                      S_OK);
            EXPECT_EQ(cbPacket, cbExpected);
            const size_t cbHead = bTimeBlock ? 18 : 2;
            EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + cbPayload, buffer.begin() + cbHead));
        }
    }
}

}  // namespace
