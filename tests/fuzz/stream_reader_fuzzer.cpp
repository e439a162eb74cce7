// libFuzzer target: arbitrary bytes through the readers of the multiplexed stream,
// as the tool and its --inspect use them. One input is a track table block and a
// series of samples (packet bytes, start, stop, sync point). Checked on each:
// - a block read as whole is exactly its tracks written back, and its description
//   has the same count and says nothing is cut short or left over; a block that
//   is refused is described as cut short or with bytes left over;
// - a packet splits exactly when it holds its 2-byte head, the payload is the
//   packet's tail after a 2- or 18-byte head, a time block is taken exactly when
//   both copies of T equal the value the start gives in the track's rate, and the
//   packet's description gives the same payload length;
// then the tool's MP4 writer gets the table and the samples with their times,
// where it may refuse them (a reported failure) but must not fault.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mp4writerdrive.h"
#include "stream/bytes.h"
#include "stream/packet.h"
#include "streamreader.h"

namespace {

std::string g_strOutput;  // the MP4 the writer drive makes, in a directory of this process

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The block the tracks stand for, written field by field as the table's format has it.
std::vector<BYTE> WriteBack(const std::vector<StreamTrack>& tracks) {
    std::vector<BYTE> block(1, static_cast<BYTE>(tracks.size()));
    for (const StreamTrack& t : tracks) {
        BYTE head[18];
        head[0] = t.streamId;
        head[1] = static_cast<BYTE>(t.streamType & 0xFF);
        StoreLe32(head + 2, t.rate);
        StoreLe32(head + 6, t.width);
        StoreLe32(head + 10, t.height);
        StoreLe32(head + 14, static_cast<uint32_t>(t.config.size()));
        block.insert(block.end(), head, head + sizeof head);
        block.insert(block.end(), t.config.begin(), t.config.end());
    }
    return block;
}

void CheckTable(const std::vector<BYTE>& block, bool bRead, const std::vector<StreamTrack>& tracks) {
    const std::string text = DescribeStreamTrackTable(block.data(), block.size());
    Check(Contains(text, "[TrackTable] size=" + std::to_string(block.size())));
    const bool bFaulty = Contains(text, "truncated") || Contains(text, "trailing");
    Check(bRead != bFaulty);
    if (!bRead) return;
    Check(block[0] == tracks.size());
    Check(Contains(text, " count=" + std::to_string(tracks.size()) + "\n"));
    Check(WriteBack(tracks) == block);
}

// Bytes 2..17 become the time block of the track for the packet's start, so that
// splits with a time block are reached, not only guessed at.
void PlantTimeBlock(std::vector<BYTE>* pPacket, const std::vector<StreamTrack>& tracks, REFERENCE_TIME tStart) {
    if (pPacket->size() < MUX_PACKET_HEAD_SIZE + MUX_TIME_BLOCK_SIZE) return;
    const StreamTrack* pTrack = FindStreamTrack(tracks, (*pPacket)[0]);
    const LONGLONG t = ComputeTimeValue(pTrack ? pTrack->rate : 0, tStart);
    StoreLe64(pPacket->data() + 2, static_cast<uint64_t>(t));
    StoreLe64(pPacket->data() + 10, static_cast<uint64_t>(t));
}

void CheckPacket(const std::vector<BYTE>& packet, DWORD rate, REFERENCE_TIME tStart) {
    StreamPacket view;
    const bool bSplit = SplitStreamPacket(packet.data(), packet.size(), rate, tStart, &view);
    Check(bSplit == (packet.size() >= MUX_PACKET_HEAD_SIZE));
    if (!bSplit) {
        Check(Contains(DescribeStreamPacket(packet.data(), packet.size(), false), "truncated"));
        return;
    }
    const size_t cbHead = PacketLength(0, view.bTimeBlock);
    Check(view.streamId == packet[0]);
    Check(view.cbPayload + cbHead == packet.size());
    Check(view.pPayload == packet.data() + cbHead);
    const LONGLONG t = ComputeTimeValue(rate, tStart);
    const bool bCarriesT = packet.size() >= MUX_PACKET_HEAD_SIZE + MUX_TIME_BLOCK_SIZE &&
                           static_cast<LONGLONG>(LoadLe64(packet.data() + 2)) == t &&
                           static_cast<LONGLONG>(LoadLe64(packet.data() + 10)) == t;
    Check(view.bTimeBlock == bCarriesT);
    if (view.bTimeBlock) Check(view.tTimeValue == t);
    const std::string text = DescribeStreamPacket(packet.data(), packet.size(), view.bTimeBlock);
    Check(Contains(text, " payloadSize=" + std::to_string(view.cbPayload)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tm_stream_reader_fuzzer_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_strOutput = std::string(pattern) + "/out.mp4";
    QuietLibav();
    std::atexit([] {
        std::remove(g_strOutput.c_str());
        rmdir(g_strOutput.substr(0, g_strOutput.rfind('/')).c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const std::vector<BYTE> block = fdp.ConsumeBytes<BYTE>(fdp.ConsumeIntegralInRange<size_t>(0, 400));
    std::vector<StreamTrack> tracks;
    std::string error;
    const bool bRead = ReadStreamTrackTable(block.data(), block.size(), &tracks, &error);
    CheckTable(block, bRead, tracks);

    std::vector<DrivenSample> samples;
    while (fdp.remaining_bytes() > 0 && samples.size() < 64) {
        DrivenSample s;
        s.tStart = fdp.ConsumeIntegral<int64_t>();
        s.tStop = fdp.ConsumeBool() ? fdp.ConsumeIntegral<int64_t>()
                                    : static_cast<int64_t>(static_cast<uint64_t>(s.tStart) +
                                                           fdp.ConsumeIntegralInRange<uint64_t>(0, 10000000));
        s.bHasTime = fdp.ConsumeIntegralInRange(0, 15) != 0;
        s.bSyncPoint = fdp.ConsumeBool();
        s.bHasMediaTime = fdp.ConsumeBool();
        if (s.bHasMediaTime)
            s.tOffset = fdp.ConsumeBool() ? fdp.ConsumeIntegral<int64_t>() : fdp.ConsumeIntegralInRange<int64_t>(-10000000, 10000000);
        const bool bPlant = fdp.ConsumeBool();
        const size_t track = fdp.ConsumeIntegralInRange<size_t>(0, 3);
        s.packet = fdp.ConsumeBytes<BYTE>(fdp.ConsumeIntegralInRange<size_t>(0, 300));
        // Mostly a packet of a track the table holds, as the multiplexer sends them.
        if (!s.packet.empty() && track < tracks.size()) s.packet[0] = tracks[track].streamId;
        const REFERENCE_TIME tStart = s.bHasTime ? s.tStart : 0;
        if (bPlant) PlantTimeBlock(&s.packet, tracks, tStart);
        const StreamTrack* pTrack = s.packet.empty() ? nullptr : FindStreamTrack(tracks, s.packet[0]);
        CheckPacket(s.packet, pTrack ? pTrack->rate : 0, tStart);
        samples.push_back(std::move(s));
    }
    if (bRead && !tracks.empty()) DriveMp4Writer(g_strOutput, block, samples);
    return 0;
}
