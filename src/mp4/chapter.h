// Chapter: one chapter of a file, as libavformat holds it (AVChapter): its
// start and end in its own time base, and its tags (the title).
#pragma once

#include <cstdint>
#include <vector>

#include "libav/libav.h"
#include "mp4/metadatatags.h"

struct Chapter {
    int64_t id = 0;
    AVRational timeBase{1, 1000};
    int64_t start = 0;
    int64_t end = 0;
    MetadataTags tags;
};

// Adds the chapters to pContext (before its header is written), each with its
// tags; false when out of memory (the chapters added so far stay, freed with the
// context).
bool AddChapters(const std::vector<Chapter>& chapters, AVFormatContext* pContext);

// Copies every chapter of pFrom (with its tags) onto pTo, as AddChapters adds
// them; false when out of memory.
bool CopyChapters(const AVFormatContext* pFrom, AVFormatContext* pTo);
