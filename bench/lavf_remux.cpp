// libavformat alone doing the tool's work: every stream of every input copied into
// one MP4, the inputs read in step (the input whose next packet has the earliest
// decode time goes next), each packet written at once (av_write_frame), with the
// same static FFmpeg and allocator settings as the tool. What is left of a tool run
// above this is the tool's own cost (bench/tool_bench.py runs it beside the tool).
//
//   lavf_remux INPUT... OUTPUT.mp4
#include <cstdio>
#include <vector>

#include "libav/holders.h"
#include "libav/libav.h"
#include "platform/allocator.h"

namespace {

struct Input {
    AVInputHolder pContext;
    AVPacketHolder pNext;
    int firstOutput = 0;  // the output stream of its stream 0
    bool bHeld = false;
    bool bEnded = false;
};

int Fail(const char* what, int result) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    std::fprintf(stderr, "lavf_remux: %s: %s\n", what, text);
    return 1;
}

// Holds the input's next packet unless it holds one or has ended.
int ReadAhead(Input* pInput) {
    if (pInput->bHeld || pInput->bEnded) return 0;
    const int result = av_read_frame(pInput->pContext.get(), pInput->pNext.get());
    if (result == AVERROR_EOF) {
        pInput->bEnded = true;
        return 0;
    }
    pInput->bHeld = result >= 0;
    return result;
}

// The time base of the input's held packet.
const AVRational& TimeBaseOf(const Input& input) {
    return input.pContext->streams[input.pNext->stream_index]->time_base;
}

}  // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    av_log_set_level(AV_LOG_ERROR);
    if (argc < 3) {
        std::fprintf(stderr, "usage: lavf_remux INPUT... OUTPUT.mp4\n");
        return 2;
    }
    AVFormatContext* pOut = nullptr;
    int result = avformat_alloc_output_context2(&pOut, nullptr, "mp4", argv[argc - 1]);
    if (result < 0) return Fail("output", result);
    const AVOutputHolder pOutput(pOut);
    std::vector<Input> inputs(static_cast<size_t>(argc - 2));
    for (size_t n = 0; n < inputs.size(); ++n) {
        AVFormatContext* pIn = nullptr;
        if ((result = avformat_open_input(&pIn, argv[n + 1], nullptr, nullptr)) < 0) return Fail(argv[n + 1], result);
        inputs[n].pContext.reset(pIn);
        if ((result = avformat_find_stream_info(pIn, nullptr)) < 0) return Fail(argv[n + 1], result);
        inputs[n].pNext = NewPacket();
        inputs[n].firstOutput = static_cast<int>(pOut->nb_streams);
        for (unsigned s = 0; s < pIn->nb_streams; ++s) {
            AVStream* pStream = avformat_new_stream(pOut, nullptr);
            if (!pStream || avcodec_parameters_copy(pStream->codecpar, pIn->streams[s]->codecpar) < 0)
                return Fail("stream", AVERROR(ENOMEM));
            pStream->codecpar->codec_tag = 0;
            pStream->time_base = pIn->streams[s]->time_base;
        }
    }
    if ((result = avio_open(&pOut->pb, argv[argc - 1], AVIO_FLAG_WRITE)) < 0) return Fail(argv[argc - 1], result);
    if ((result = avformat_write_header(pOut, nullptr)) < 0) return Fail("header", result);
    for (;;) {
        Input* pEarliest = nullptr;
        for (Input& input : inputs) {
            if ((result = ReadAhead(&input)) < 0) return Fail("read", result);
            if (input.bHeld && (!pEarliest || av_compare_ts(input.pNext->dts, TimeBaseOf(input), pEarliest->pNext->dts,
                                                            TimeBaseOf(*pEarliest)) < 0))
                pEarliest = &input;
        }
        if (!pEarliest) break;
        AVPacket* pPacket = pEarliest->pNext.get();
        const int output = pEarliest->firstOutput + pPacket->stream_index;
        av_packet_rescale_ts(pPacket, TimeBaseOf(*pEarliest), pOut->streams[output]->time_base);
        pPacket->stream_index = output;
        pPacket->pos = -1;
        result = av_write_frame(pOut, pPacket);
        av_packet_unref(pPacket);
        pEarliest->bHeld = false;
        if (result < 0) return Fail("write", result);
    }
    if ((result = av_write_trailer(pOut)) < 0) return Fail("trailer", result);
    avio_closep(&pOut->pb);
    return 0;
}
