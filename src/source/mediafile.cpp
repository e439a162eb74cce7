// CMediaFile: open and probe with libavformat.
#include "source/mediafile.h"

#include "libav/libavlog.h"
#include "libav/mediaerror.h"

// Opens and probes the input during construction, then hands out its packets while counting them.
// Both setup steps throw on failure, so a finished object has a probed context.
CMediaFile::CMediaFile(const std::string& path) : m_strPath(path) {
    // The reason in words is often only in libavformat's log (libavlog.h).
    TakeLibavError();
    AVFormatContext* pContext = nullptr;
    int result = avformat_open_input(&pContext, path.c_str(), nullptr, nullptr);
    if (result < 0) throw MediaError("cannot read " + path + ": " + LibavFailureText(result));
    // The holder owns the context before probing starts, so the throw below still releases it.
    m_pContext.reset(pContext);
    result = avformat_find_stream_info(pContext, nullptr);
    if (result < 0) throw MediaError("cannot read " + path + ": " + LibavFailureText(result));
}

int CMediaFile::ReadPacket(AVPacket* pPacket) {
    // End of file also arrives as a negative result, so it is not counted.
    const int result = av_read_frame(m_pContext.get(), pPacket);
    if (result >= 0) ++m_nPacketsRead;
    return result;
}

int64_t CMediaFile::BytesRead() const { return m_pContext->pb ? m_pContext->pb->bytes_read : 0; }
