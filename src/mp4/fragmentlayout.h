// Where a fragmented MP4's samples lie: its top-level boxes, and from every
// movie fragment (moof) the file offset and size of each sample of each track,
// read back from the file (the media data itself is not read).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libav/libav.h"

struct FileBox {
    uint32_t type;
    int64_t offset;  // of its header
    int64_t size;    // header included
};

struct SampleSpan {
    int64_t offset;
    uint32_t size;
};

struct FragmentLayout {
    std::vector<FileBox> boxes;  // the top level, in file order
    // Per track id, the samples of every fragment in file (decode) order.
    std::map<uint32_t, std::vector<SampleSpan>> samples;
    int64_t fileSize = 0;
};

// Reads the layout of the file that pInput reads (seekable). False with *pError
// saying why when the top level does not parse, a fragment does not parse, or a
// sample lies outside the file.
bool ReadFragmentLayout(AVIOContext* pInput, FragmentLayout* pLayout, std::string* pError);
