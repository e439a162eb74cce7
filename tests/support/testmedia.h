// Media for the tool's tests, written with the tool's own MP4 writer: a track of
// numbered stand-in MPEG-4 video frames (25 per second, every 12th a key frame)
// and a track of numbered stand-in Layer II frames (44.1 kHz). The payloads are
// not decodable; demuxers read them back as they were written.
#pragma once

#include <string>

#include "platform/platform.h"

const REFERENCE_TIME kTestVideoFrame = 400000;  // 25 frames per second
const REFERENCE_TIME kTestAudioFrame = 261224;  // 1152 samples at 44.1 kHz

// The start of audio frame n from the audio's first: n frames of 1152 samples at
// 44.1 kHz, truncated to 100 ns (n * kTestAudioFrame for the first hundreds).
REFERENCE_TIME TestAudioFrameStart(int n);

// Video frame n: 00 00 01 B6 n, from tVideoFrom + n * kTestVideoFrame. Audio frame
// n: FF FD 00 n, from tAudioFrom + TestAudioFrameStart(n). Each lasts its frame
// (kTestVideoFrame, kTestAudioFrame); the frames are written in order of start
// times. (n counts modulo 256 in the payload.) A count of 0 leaves that track out.
void WriteTestMp4(const std::string& path, int nVideoFrames, int nAudioFrames, REFERENCE_TIME tVideoFrom = 0,
                  REFERENCE_TIME tAudioFrom = 0);
