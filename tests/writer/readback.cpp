// Reading a recorded file back with libavformat.
#include "readback.h"

#include "libav/libav.h"
#include "recordinggraph.h"

// Turns a recorded file into lists of frame numbers: ReadBack makes one entry per stream in
// libavformat's order, then reads packets to the end, and Stream and IsWholePrefix query the
// result. Stream returns the first match, a pointer into streams that dies with the FileReadBack.
const StreamReadBack* FileReadBack::Stream(bool bVideo) const {
    for (const StreamReadBack& s : streams) {
        if (s.bVideo == bVideo) return &s;
    }
    return nullptr;
}

FileReadBack ReadBack(const std::string& path) {
    FileReadBack file;
    av_log_set_level(AV_LOG_QUIET);  // the stand-in frames do not decode
    AVFormatContext* pContext = nullptr;
    if (avformat_open_input(&pContext, path.c_str(), nullptr, nullptr) < 0) return file;
    if (avformat_find_stream_info(pContext, nullptr) < 0) {
        avformat_close_input(&pContext);
        return file;
    }
    // Set only once both the open and the probe succeeded, so a failure returns no streams and a
    // zero duration.
    file.bOpened = true;
    // Counted in microseconds: 400000 gives 0.4; an unknown duration is negative and becomes 0.
    file.duration = pContext->duration > 0 ? pContext->duration / static_cast<double>(AV_TIME_BASE) : 0;
    for (unsigned i = 0; i < pContext->nb_streams; ++i) {
        StreamReadBack s;
        s.bVideo = pContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        file.streams.push_back(s);
    }
    AVPacket* pPacket = av_packet_alloc();
    while (pPacket && av_read_frame(pContext, pPacket) >= 0) {
        file.streams[static_cast<size_t>(pPacket->stream_index)].frames.push_back(
            FrameNumberOf(pPacket->data, static_cast<size_t>(pPacket->size)));
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    return file;
}

// {0, 1, 3} fails at n = 2; an empty list passes.
bool IsWholePrefix(const std::vector<long>& frames) {
    for (size_t n = 0; n < frames.size(); ++n) {
        if (frames[n] != static_cast<long>(n)) return false;
    }
    return true;
}
