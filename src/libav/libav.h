// The libavformat, libavcodec and libavutil headers, as C declarations, the
// time base of REFERENCE_TIME and the error text of a libav result.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

// REFERENCE_TIME's unit, 100 ns, as a libav time base.
inline constexpr AVRational kReferenceTimeBase{1, 10000000};

// The text libavutil gives for a negative libav result.
inline std::string LibavErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}
