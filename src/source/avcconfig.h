// H.264 in the form MP4 keeps it: samples whose NAL units each follow a 4-byte
// big-endian length, and an AVC decoder configuration record (avcC) made of the
// stream's sequence and picture parameter sets. Streams in byte-stream form
// (start codes before the NAL units: MPEG-TS, AVI, raw .264) are converted
// byte for byte as libavformat's MP4 muxer converts them, so that a copy through
// the multiplexer holds what `ffmpeg -c copy` writes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

// True when the bytes begin with a start code (00 00 01 or 00 00 00 01): a
// byte-stream configuration or access unit rather than an avcC record.
bool IsAnnexB(const BYTE* pBytes, size_t cbBytes);

// The NAL units between the start codes of pBytes, each written as its 4-byte
// length and its bytes. Zero bytes before a start code and the zero before a
// 4-byte start code do not belong to the unit before (libavformat's rule); bytes
// before the first start code are dropped.
std::vector<BYTE> AnnexBToLengthPrefixed(const BYTE* pBytes, size_t cbBytes);

// The avcC record of the parameter sets in byte-stream data (a configuration or
// an access unit that carries them): version 1, profile, compatibility and level
// of the first sequence parameter set, 4-byte lengths, the sequence and the
// picture parameter sets in their order, and for profiles other than Baseline,
// Main and Extended the chroma format, bit depths and the sequence parameter set
// extensions. Empty when the data has no sequence or no picture parameter set,
// or a set the record cannot hold.
std::vector<BYTE> AvcConfigurationOf(const BYTE* pBytes, size_t cbBytes);
