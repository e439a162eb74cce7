// CMediaFile: open and probe with libavformat.
#include "tools/mediafile.h"

#include "tools/toolerror.h"

// Owns a libavformat context from opening to destruction and counts the packets read through it. A
// constructor that throws gets no destructor call, so a failed probe closes the context itself; a
// failed open leaves nothing to close.
CMediaFile::CMediaFile(const std::string& path) : m_strPath(path) {
    int result = avformat_open_input(&m_pContext, path.c_str(), nullptr, nullptr);
    if (result < 0) throw ToolError("cannot read " + path + ": " + LibavErrorText(result));
    result = avformat_find_stream_info(m_pContext, nullptr);
    if (result < 0) {
        avformat_close_input(&m_pContext);
        throw ToolError("cannot read " + path + ": " + LibavErrorText(result));
    }
}

CMediaFile::~CMediaFile() { avformat_close_input(&m_pContext); }

int CMediaFile::ReadPacket(AVPacket* pPacket) {
    const int result = av_read_frame(m_pContext, pPacket);
    if (result >= 0) ++m_nPacketsRead;
    return result;
}

// A format that does no I/O through libavformat has a null pb, and counts as 0 bytes.
int64_t CMediaFile::BytesRead() const { return m_pContext->pb ? m_pContext->pb->bytes_read : 0; }
