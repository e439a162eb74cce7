// What a source pin's media type is made from for one stream of a file: the
// stream's format (sourcemediatype.h) with the decoder configuration in the form
// its kind carries, taken from the stream's first packet where the container
// has none: an MPEG-4 Part 2 stream's own headers (mpeg4config.h), the avcC
// record of an H.264 stream (built from its parameter sets when they come in
// byte-stream form, avcconfig.h), the AudioSpecificConfig of an AAC stream (from
// its ADTS header when the container has none).
#pragma once

#include <string>

#include "source/sourcemediatype.h"

// The format of stream index of the file at path, whose demuxed stream is
// pStream (the file is opened anew to read a first packet, so that pStream's
// own demuxer stays at its start). Throws MediaError when the file cannot be
// read again, or when an H.264 or AAC stream gives no configuration.
StreamFormat SourceFormatOf(const std::string& path, const AVStream* pStream);
