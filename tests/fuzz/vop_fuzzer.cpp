// libFuzzer target: arbitrary bytes as the configuration and packets of MPEG-4
// video with B-frames in AVI, through the unpacking and VOP timing a source pin
// gives them (CVopRetimer). Every packet is a heap copy of exactly its bytes, so
// AddressSanitizer catches any read past its end. Checked on each:
// - every packet is unpacked (no memory failure) and keeps its slot's times;
// - a packet holds no more VOPs than it came with, and only the last one left
//   kept comes after the last packet;
// - every sample starts a frame before its slot and is presented neither before
//   it is decoded nor more than 10 s later.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libav/holders.h"
#include "source/vopretimer.h"

namespace {

const REFERENCE_TIME kFrame = 400000;
const REFERENCE_TIME kMaxOffset = 100000000;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckTimes(const SampleTimes& times, REFERENCE_TIME tSlot) {
    Check(times.tStart == tSlot - kFrame && times.tStop == times.tStart + kFrame);
    Check(times.bHasOffset && times.tOffset >= 0 && times.tOffset <= kMaxOffset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const std::vector<BYTE> config = fdp.ConsumeBytes<BYTE>(fdp.ConsumeIntegralInRange<size_t>(0, 32));
    CVopRetimer retimer(LayerTimingIn(config.data(), config.size()), kFrame);
    AVPacketHolder pPacket = NewPacket();
    Check(pPacket != nullptr);
    int64_t slot = 0;
    while (fdp.remaining_bytes() > 0) {
        const std::vector<BYTE> bytes = fdp.ConsumeBytes<BYTE>(fdp.ConsumeIntegralInRange<size_t>(0, 96));
        Check(av_new_packet(pPacket.get(), static_cast<int>(bytes.size())) == 0);
        if (!bytes.empty()) std::memcpy(pPacket->data, bytes.data(), bytes.size());
        pPacket->dts = pPacket->pts = slot;
        pPacket->duration = 1;
        Check(retimer.Unpack(pPacket.get()));
        Check(pPacket->dts == slot && pPacket->duration == 1 && pPacket->size <= 96);
        SampleTimes times;
        times.tStart = slot * kFrame;
        times.tStop = times.tStart + kFrame;
        retimer.Time(*pPacket, &times);
        CheckTimes(times, slot * kFrame);
        av_packet_unref(pPacket.get());
        ++slot;
    }
    if (retimer.TakeRest(pPacket.get())) {
        Check(pPacket->dts == AV_NOPTS_VALUE && pPacket->size <= 96);
        av_packet_unref(pPacket.get());
        Check(!retimer.TakeRest(pPacket.get()));
    }
    return 0;
}
