// CMediaFile: one input file opened for demuxing with libavformat, its streams
// probed. Owns the format context.
#pragma once

#include <cstdint>
#include <string>

#include "libav/holders.h"
#include "libav/libav.h"

class CMediaFile {
public:
    // Opens and probes path. Throws MediaError ("cannot read PATH: reason") when the
    // file is missing, unreadable or not a media file ffmpeg knows.
    explicit CMediaFile(const std::string& path);
    CMediaFile(const CMediaFile&) = delete;
    CMediaFile& operator=(const CMediaFile&) = delete;

    const std::string& Path() const { return m_strPath; }
    AVFormatContext* Context() const { return m_pContext.get(); }
    int StreamCount() const { return static_cast<int>(m_pContext->nb_streams); }
    // The stream at index (0 .. StreamCount()-1), owned by the file.
    AVStream* Stream(int index) const { return m_pContext->streams[index]; }

    // The next packet of the file into *pPacket (av_read_frame's result).
    int ReadPacket(AVPacket* pPacket);
    // Packets read with ReadPacket, and bytes read from the file since it was
    // opened (probing included).
    int64_t PacketsRead() const { return m_nPacketsRead; }
    int64_t BytesRead() const;

private:
    std::string m_strPath;
    AVInputHolder m_pContext;
    int64_t m_nPacketsRead = 0;
};
