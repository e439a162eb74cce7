// Owning holders for libav objects: each frees its object the one way libav
// wants, on every path out of a scope. A null holder holds nothing.
#pragma once

#include <memory>

#include "libav/libav.h"

struct AVPacketFreer {
    void operator()(AVPacket* pPacket) const { av_packet_free(&pPacket); }
};
// A packet of av_packet_alloc (its buffer reference, if any, goes with it).
using AVPacketHolder = std::unique_ptr<AVPacket, AVPacketFreer>;

// A new empty packet; null when out of memory.
inline AVPacketHolder NewPacket() { return AVPacketHolder(av_packet_alloc()); }

struct AVInputCloser {
    void operator()(AVFormatContext* pContext) const { avformat_close_input(&pContext); }
};
// A demuxing context of avformat_open_input.
using AVInputHolder = std::unique_ptr<AVFormatContext, AVInputCloser>;

struct AVOutputFreer {
    void operator()(AVFormatContext* pContext) const { avformat_free_context(pContext); }
};
// A muxing context of avformat_alloc_output_context2 (its I/O context is not
// freed with it: whoever opened that closes it).
using AVOutputHolder = std::unique_ptr<AVFormatContext, AVOutputFreer>;
