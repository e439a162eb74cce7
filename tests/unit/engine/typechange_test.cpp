// Media type changes against the framing of the packets: every packet is framed
// with the type in force for it and leaves with a track table that describes that
// framing, in both modes and with changes still queued. The output is split the
// way a reader splits it: with the table that applies to each packet (the
// connection type's, then the one each type-carrying packet brings), the time
// block told from the bytes by the rate of the packet's track. Among the cases:
// faults the sample-path fuzz target found (a refused sample's change, packets
// left queued when a run switches to pass-through mode, queued packets lost or
// disposed of at a stop).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "muxharness.h"
#include "stream/bytes.h"
#include "tesselmux/muxguids.h"
#include "stream/packet.h"
#include "testmediatypes.h"

namespace {

// Start times a step apart give each rate its own time value T, and stay within
// the pacing lead of pass-through mode, so that no sample waits.
const REFERENCE_TIME kStep = 400000;

// Stream id -> rate, read from a track table block (18-byte heads, configuration after).
std::map<int, DWORD> ReadRates(const AM_MEDIA_TYPE& mt) {
    std::map<int, DWORD> rates;
    if (mt.cbFormat < 1) return rates;
    size_t offset = 1;
    for (unsigned n = 0; n < mt.pbFormat[0] && offset + 18 <= mt.cbFormat; ++n) {
        const BYTE* p = mt.pbFormat + offset;
        rates[p[0]] = LoadLe32(p + 2);
        offset += 18 + LoadLe32(p + 14);
    }
    return rates;
}

struct Split {
    int streamId = -1;
    bool bTimeBlock = false;
    std::vector<BYTE> payload;
};

// Splits one packet with its track's rate: it carries the time block when bytes
// 2..9 and 10..17 both hold the time value T of its start time.
Split SplitPacket(const TestSample& s, const std::map<int, DWORD>& rates) {
    Split split;
    if (s.bytes.size() < 2) return split;
    split.streamId = s.bytes[0];
    size_t cbHead = 2;
    auto it = rates.find(split.streamId);
    if (it != rates.end() && s.bytes.size() >= 18) {
        const uint64_t t = static_cast<uint64_t>(ComputeTimeValue(it->second, s.tStart));
        if (LoadLe64(&s.bytes[2]) == t && LoadLe64(&s.bytes[10]) == t) {
            split.bTimeBlock = true;
            cbHead = 18;
        }
    }
    split.payload.assign(s.bytes.begin() + static_cast<std::ptrdiff_t>(cbHead), s.bytes.end());
    return split;
}

enum StepKind {
    SEND,      // a sample, accepted and sent
    REFUSED,   // a sample one output buffer long: refused (its change taken all the same)
    LOST,      // a sample, accepted in queued mode and lost: no output buffer when it is
               // sent, or still queued when the filter stops
    END,       // end of stream
    RESTART,   // stop, switch to the other mode, run
    DECOMMIT,  // the output allocator decommitted: no delivery buffer to be had
    COMMIT,
};

struct Step {
    StepKind kind;
    int input;  // index in the harness, 0 = Input1
    REFERENCE_TIME start;
    const CMediaType* change;  // the type the sample carries, or null
    bool bExpectTimeBlock;     // how its packet must be framed
    bool bAnnounces = false;   // its packet carries a type although the sample brought none
};

struct TypeChangeCase {
    const char* name;
    std::vector<const CMediaType*> connected;  // one type per input
    std::vector<Step> steps;
};

const CMediaType kTimed48k = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 48000);
const CMediaType kTimed16k = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 16000);
const CMediaType kTimed8k = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 8000);
const CMediaType kPlain48k = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000);
const CMediaType kPlain8k = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 8000);

// Input2 (when there is one and it sends nothing until its end) keeps Input1's
// packets queued, changes and all, until it ends.
const TypeChangeCase kCases[] = {
    {"TwoQueuedChanges",
     {&kTimed48k, &kPlain48k},
     {{SEND, 0, 1 * kStep, nullptr, true},
      {SEND, 0, 2 * kStep, &kTimed8k, true},
      {SEND, 0, 3 * kStep, &kTimed16k, true},
      {SEND, 0, 4 * kStep, nullptr, true},
      {END, 1, 0, nullptr, false},
      {END, 0, 0, nullptr, false}}},
    {"TimeBlockSwitchedOnWhileQueued",
     {&kPlain48k, &kPlain48k},
     {{SEND, 0, 1 * kStep, nullptr, false},
      {SEND, 0, 2 * kStep, &kTimed8k, true},
      {SEND, 0, 3 * kStep, nullptr, true},
      {END, 1, 0, nullptr, false},
      {END, 0, 0, nullptr, false}}},
    {"TimeBlockSwitchedOffWhileQueued",
     {&kTimed48k, &kPlain48k},
     {{SEND, 0, 1 * kStep, nullptr, true},
      {SEND, 0, 2 * kStep, &kPlain8k, false},
      {SEND, 0, 3 * kStep, nullptr, false},
      {END, 1, 0, nullptr, false},
      {END, 0, 0, nullptr, false}}},
    {"ChangesSentOneByOne",  // a lone input: each packet leaves as it comes
     {&kPlain48k},
     {{SEND, 0, 1 * kStep, &kTimed8k, true},
      {SEND, 0, 2 * kStep, &kPlain48k, false},
      {SEND, 0, 3 * kStep, &kTimed16k, true},
      {SEND, 0, 4 * kStep, nullptr, true},
      {END, 0, 0, nullptr, false}}},
    // Input2 changes while its older packet is still queued; Input1's change leaves
    // between the two, and its table must still describe Input2's older packet.
    {"OtherInputsQueuedChange",
     {&kTimed48k, &kTimed48k},
     {{SEND, 1, 3 * kStep, nullptr, true},
      {SEND, 1, 5 * kStep, &kTimed16k, true},
      {SEND, 0, 1 * kStep, nullptr, true},
      {SEND, 0, 2 * kStep, &kTimed8k, true},
      {SEND, 0, 4 * kStep, nullptr, true},
      {END, 0, 0, nullptr, false},
      {END, 1, 0, nullptr, false}}},
    // The refused sample's change is the input's format already: the next packet
    // is framed with it and must carry it.
    {"RefusedSampleCarriedChange",
     {&kPlain48k, &kPlain48k},
     {{SEND, 0, 1 * kStep, nullptr, false},
      {REFUSED, 0, 2 * kStep, &kTimed8k, true},
      {SEND, 0, 3 * kStep, nullptr, true, true},
      {SEND, 0, 4 * kStep, nullptr, true},
      {END, 1, 0, nullptr, false},
      {END, 0, 0, nullptr, false}}},
};

// Queued mode only: they switch to pass-through mode or lose queued packets.
const TypeChangeCase kQueuedCases[] = {
    // The stop before the switch disposes of the queued packets; the input's next
    // one is framed with the change they carried, and carries it.
    {"QueueDisposedAtStopLeavesItsChangeToTheNextPacket",
     {&kPlain48k, &kPlain48k},
     {{LOST, 0, 1 * kStep, nullptr, false},
      {LOST, 0, 2 * kStep, &kTimed8k, true},
      {RESTART, 0, 0, nullptr, false},
      {SEND, 0, 3 * kStep, nullptr, true, true},
      {END, 1, 0, nullptr, false},
      {END, 0, 0, nullptr, false}}},
    // Input2's queued change goes at the stop; the table Input1's change brings in
    // pass-through mode describes Input2 as its next packet is framed, and that
    // packet carries Input2's change.
    {"OtherInputsDisposedChangeInPassThrough",
     {&kTimed48k, &kTimed48k},
     {{LOST, 1, 1 * kStep, nullptr, true},
      {LOST, 1, 2 * kStep, &kPlain8k, false},
      {RESTART, 0, 0, nullptr, false},
      {SEND, 0, 3 * kStep, &kTimed16k, true},
      {SEND, 1, 4 * kStep, nullptr, false, true},
      {END, 0, 0, nullptr, false},
      {END, 1, 0, nullptr, false}}},
    // A lost packet's change goes with the next queued packet, framed with it.
    {"LostPacketPassesChangeOn",
     {&kPlain48k, &kPlain48k},
     {{LOST, 0, 1 * kStep, &kTimed8k, true},
      {SEND, 0, 2 * kStep, nullptr, true, true},
      {DECOMMIT, 0, 0, nullptr, false},
      {END, 1, 0, nullptr, false},
      {COMMIT, 0, 0, nullptr, false},
      {SEND, 0, 3 * kStep, nullptr, true},
      {END, 0, 0, nullptr, false}}},
    // Nothing queued behind it: the input's next packet carries the change.
    {"LostLastPacketPassesChangeOn",
     {&kPlain48k, &kPlain48k},
     {{LOST, 0, 1 * kStep, &kTimed8k, true},
      {DECOMMIT, 0, 0, nullptr, false},
      {END, 1, 0, nullptr, false},
      {COMMIT, 0, 0, nullptr, false},
      {SEND, 0, 2 * kStep, nullptr, true, true},
      {SEND, 0, 3 * kStep, nullptr, true},
      {END, 0, 0, nullptr, false}}},
};

// Decommits or commits the allocator the multiplexer's output delivers from.
void SetOutputCommitted(MuxHarness& h, bool bCommit) {
    IMemAllocator* pAlloc = nullptr;
    ASSERT_EQ(h.Renderer()->InputPin()->GetAllocator(&pAlloc), S_OK);
    EXPECT_EQ(bCommit ? pAlloc->Commit() : pAlloc->Decommit(), S_OK);
    pAlloc->Release();
}

void PrintTo(const TypeChangeCase& c, std::ostream* os) { *os << c.name; }

class TypeChange : public ::testing::TestWithParam<std::tuple<TypeChangeCase, bool>> {};

TEST_P(TypeChange, EveryPacketSplitsWithTheTableThatAppliesToIt) {
    const TypeChangeCase& c = std::get<0>(GetParam());
    bool bPassThrough = std::get<1>(GetParam());
    MuxHarness h;
    for (const CMediaType* pmt : c.connected) ASSERT_EQ(h.AddInput(*pmt, MUX_OUTPUT_BUFFER_SIZE + 64), S_OK);
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(h.SetPassThrough(bPassThrough), S_OK);
    ASSERT_EQ(h.Run(), S_OK);
    ASSERT_FALSE(h.Renderer()->MediaTypes().empty());
    const CMediaType connection = h.Renderer()->MediaTypes().back();

    // Each packet that must arrive: payload (unique first byte) -> the framing it must have.
    std::map<BYTE, const Step*> sent;
    BYTE tag = 0x40;
    for (const Step& step : c.steps) {
        const size_t input = static_cast<size_t>(step.input);
        switch (step.kind) {
        case END: ASSERT_EQ(h.SendEndOfStream(input), S_OK); continue;
        case RESTART:
            ASSERT_EQ(h.Stop(), S_OK);
            bPassThrough = !bPassThrough;
            ASSERT_EQ(h.SetPassThrough(bPassThrough), S_OK);
            ASSERT_EQ(h.Run(), S_OK);
            continue;
        case DECOMMIT:
        case COMMIT: SetOutputCommitted(h, step.kind == COMMIT); continue;
        default: break;
        }
        FeedSample s;
        s.bytes = {tag, 0x01, 0x02, 0x03};
        if (step.kind == REFUSED) s.bytes.resize(static_cast<size_t>(h.Mux()->OutputPin()->BufferSize()), tag);
        s.tStart = step.start;
        s.tStop = step.start + 1;
        s.pMediaType = step.change;
        const HRESULT hr = h.Send(input, s);
        if (step.kind == REFUSED) {
            ASSERT_NE(hr, S_OK) << "a packet longer than the output buffer";
        } else {
            ASSERT_EQ(hr, S_OK);
        }
        if (step.kind == SEND) sent[tag] = &step;
        ++tag;
    }

    const std::vector<TestSample> got = h.Renderer()->ReceivedSamples();
    ASSERT_EQ(got.size(), sent.size());
    std::map<int, DWORD> rates = ReadRates(connection);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].bHasMediaType) rates = ReadRates(got[i].mediaType);
        const Split split = SplitPacket(got[i], rates);
        ASSERT_FALSE(split.payload.empty()) << "packet " << i;
        auto it = sent.find(split.payload[0]);
        ASSERT_NE(it, sent.end()) << "packet " << i << " is mis-split: its payload starts with a time block byte";
        const Step& step = *it->second;
        EXPECT_EQ(split.streamId, step.input + 1) << "packet " << i;
        EXPECT_EQ(got[i].tStart, step.start) << "packet " << i;
        EXPECT_EQ(split.bTimeBlock, step.bExpectTimeBlock) << "packet " << i << " at " << step.start;
        EXPECT_EQ(split.payload, (std::vector<BYTE>{split.payload[0], 0x01, 0x02, 0x03})) << "packet " << i;
        EXPECT_EQ(got[i].bHasMediaType, step.change != nullptr || step.bAnnounces) << "packet " << i;
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TypeChangeCase, bool>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_PassThrough" : "_Queued");
}

INSTANTIATE_TEST_SUITE_P(Sequences, TypeChange,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(false, true)), CaseName);
INSTANTIATE_TEST_SUITE_P(QueuedSequences, TypeChange,
                         ::testing::Combine(::testing::ValuesIn(kQueuedCases), ::testing::Values(false)), CaseName);

}  // namespace
