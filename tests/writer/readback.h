// ReadBack: an MP4 file as libavformat reads it, for the recording tests: whether
// it opened, its duration, and per stream the frame numbers its packets hold
// (recordinggraph.h's payloads) in the file's order.
#pragma once

#include <string>
#include <vector>

struct StreamReadBack {
    bool bVideo = false;
    std::vector<long> frames;
};

struct FileReadBack {
    bool bOpened = false;
    double duration = 0;  // seconds
    std::vector<StreamReadBack> streams;
    // The stream of that kind; null when there is none.
    const StreamReadBack* Stream(bool bVideo) const;
};

FileReadBack ReadBack(const std::string& path);

// True when frames is 0, 1, ..., frames.size() - 1: every frame from the first,
// none missing, none twice.
bool IsWholePrefix(const std::vector<long>& frames);
