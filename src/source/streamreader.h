// CStreamReader: one stream of a file read through a demuxer of its own, for a
// pin whose next packet lies too far ahead in the file for the file's main read
// to hold everything before it (a stream starting or going on long after the
// others). It opens the file again with its other streams left out, passes over
// the packets of the stream that the main read has already taken, and gives the
// rest one by one, their times corrected by the main read's rules (from this
// stream's packets alone).
#pragma once

#include <cstdint>
#include <string>

#include "libav/libav.h"
#include "source/filetimeline.h"
#include "source/mediafile.h"

class CStreamReader {
public:
    // Stream index of the file at path, from its packet nTaken on (counting from
    // 0). Throws MediaError when the file cannot be read again.
    CStreamReader(const std::string& path, int index, int64_t nTaken);

    // The stream's next packet into *pPacket: av_read_frame's result (AVERROR_EOF
    // after the last).
    int Read(AVPacket* pPacket);

private:
    CMediaFile m_File;
    CFileTimeline m_Timeline;
    const int m_nIndex;
    int64_t m_nToPass;  // packets of the stream still to pass over
};
