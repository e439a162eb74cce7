// CPacketConverter: turns a stream's packets into the form the multiplexer's
// kind for it carries, in place, before the source pin times and holds them:
// byte-stream H.264 into length-prefixed NAL units (avcconfig.h), ADTS AAC into
// raw frames (libavcodec's aac_adtstoasc filter, which passes raw frames of a
// stream with a configuration through). Streams of the other kinds need none.
#pragma once

#include <memory>

#include "libav/holders.h"
#include "libav/libav.h"

class CPacketConverter {
public:
    virtual ~CPacketConverter() = default;
    // Converts *pPacket in place (times, flags and stream index kept). 0, or a
    // negative libav result (the packet then holds nothing; the reason may be in
    // libav's log, libavlog.h).
    virtual int Convert(AVPacket* pPacket) = 0;
};

// The converter a stream's packets need; null when they go as they are. When
// libavcodec cannot set the filter up, every Convert fails with its reason.
std::unique_ptr<CPacketConverter> MakePacketConverter(const AVCodecParameters* par);

// True when the stream's packets are byte-stream H.264: its configuration is not
// an avcC record (libavformat's MP4 muxer's test, an empty one included).
bool CarriesAnnexB(const AVCodecParameters* par);
