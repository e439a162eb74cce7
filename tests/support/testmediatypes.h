// Input media types for tests: the kinds of stream a capture or source filter
// would offer the multiplexer.
#pragma once

#include "base/mediatype.h"

// FORMAT_WaveFormatEx with an 18-byte head (and cbExtra configuration bytes 0x11,
// 0x22, ... after it) under MEDIATYPE_Audio and the given subtype.
CMediaType MakeAudioType(REFGUID subtype, DWORD nSamplesPerSec, WORD nChannels = 2, WORD cbExtra = 0);

// MEDIASUBTYPE_MPEG1Payload with a 40-byte MPEG1WAVEFORMAT (layer 1..3).
CMediaType MakeMpegAudioType(DWORD nSamplesPerSec, WORD nChannels, int layer);

// A FourCC video subtype ("XVID", ...) with FORMAT_VideoInfo.
CMediaType MakeFourCCVideoType(const char* fourcc, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame);

// The FourCC subtype GUID for a four-character code.
GUID FourCCSubtype(const char* fourcc);
