// The plain-mode muxer that makes a fragmented recording's final index.
#include "mp4/indexshadow.h"

#include <algorithm>
#include <cstring>

#include "mp4/chapter.h"
#include "mp4/isobox.h"

namespace {

const int kBufferSize = 64 * 1024;

// The first box of bytes when it is of that type, as its bytes; empty otherwise.
std::vector<uint8_t> BoxAtStart(const std::vector<uint8_t>& bytes, uint32_t type) {
    if (bytes.size() < 8 || ReadU32(bytes.data() + 4) != type) return {};
    const size_t size = ReadU32(bytes.data());
    if (size < 8 || size > bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace

CIndexShadow::~CIndexShadow() {
    // The muxer goes first, while the output its pb points to still exists. The buffer is freed
    // through the context, since libavformat may have replaced the one it was given, and
    // avio_context_free leaves it alone.
    m_pContext.reset();
    if (m_pOutput) {
        av_freep(&m_pOutput->buffer);
        avio_context_free(&m_pOutput);
    }
}

// Sets up a muxer whose output ends in Write and Seek, copies the model's streams into it and
// writes its header. The callbacks get this object's address, so it has to stay where it is from
// here on.
int CIndexShadow::Begin(const AVFormatContext* pModel) {
    AVFormatContext* pContext = nullptr;
    // The model's own muxer (mp4, ipod or 3gp), so that the index is of its brand.
    int result = avformat_alloc_output_context2(&pContext, nullptr, pModel->oformat->name, nullptr);
    if (result < 0) return result;
    m_pContext.reset(pContext);
    m_pPacket = NewPacket();
    uint8_t* pBuffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (pBuffer) m_pOutput = avio_alloc_context(pBuffer, kBufferSize, 1, this, nullptr, Write, Seek);
    if (!m_pOutput || !m_pPacket) {
        av_free(pBuffer);
        return AVERROR(ENOMEM);
    }
    m_pOutput->direct = 1;  // the media data reaches Write as the packet's own bytes
    m_pContext->pb = m_pOutput;
    m_pContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_pContext->strict_std_compliance = pModel->strict_std_compliance;
    if (av_dict_copy(&m_pContext->metadata, pModel->metadata, 0) < 0) return AVERROR(ENOMEM);
    if (!CopyChapters(pModel, m_pContext.get())) return AVERROR(ENOMEM);
    for (unsigned n = 0; n < pModel->nb_streams; ++n) {
        const AVStream* pFrom = pModel->streams[n];
        AVStream* pStream = avformat_new_stream(m_pContext.get(), nullptr);
        if (!pStream) return AVERROR(ENOMEM);
        result = avcodec_parameters_copy(pStream->codecpar, pFrom->codecpar);
        if (result < 0) return result;
        pStream->codecpar->codec_tag = 0;
        // Only a proposal: writing the header may change it, which is why Packet looks up the
        // stream's time base for each packet.
        pStream->time_base = pFrom->time_base;
        pStream->avg_frame_rate = pFrom->avg_frame_rate;
        pStream->sample_aspect_ratio = pFrom->sample_aspect_ratio;
        pStream->disposition = pFrom->disposition;
        for (int k = 0; k < pFrom->nb_side_data; ++k) {
            const AVPacketSideData& side = pFrom->side_data[k];
            uint8_t* pBytes = av_stream_new_side_data(pStream, side.type, side.size);
            if (!pBytes) return AVERROR(ENOMEM);
            std::memcpy(pBytes, side.data, side.size);
        }
        if (av_dict_copy(&pStream->metadata, pFrom->metadata, 0) < 0) return AVERROR(ENOMEM);
    }
    m_bKeeping = true;  // the header: ftyp, then the media data's box header
    m_keptStart = 0;
    result = avformat_write_header(m_pContext.get(), nullptr);
    // Flushed while bytes are still being kept: what stayed in the buffer would otherwise reach
    // Write later and be dropped.
    if (result >= 0) avio_flush(m_pOutput);
    m_bKeeping = false;
    return result < 0 ? result : 0;
}

// Works on a borrowed view: pCopy points at the caller's bytes without owning them, and
// av_write_frame does not queue it for interleaving, so the bytes need to last only for this call.
int CIndexShadow::Packet(const AVPacket* pPacket, AVRational modelTimeBase) {
    AVPacket* pCopy = m_pPacket.get();
    pCopy->data = pPacket->data;
    pCopy->size = pPacket->size;
    pCopy->pts = pPacket->pts;
    pCopy->dts = pPacket->dts;
    pCopy->duration = pPacket->duration;
    pCopy->flags = pPacket->flags;
    pCopy->stream_index = pPacket->stream_index;
    // Scales pts, dts and duration; a pts of 1000 in 1/1000 becomes 90000 in 1/90000.
    av_packet_rescale_ts(pCopy, modelTimeBase, m_pContext->streams[pPacket->stream_index]->time_base);
    return av_write_frame(m_pContext.get(), pCopy);
}

int CIndexShadow::End(std::vector<uint8_t>* pFtyp, std::vector<uint8_t>* pMoov) {
    *pFtyp = BoxAtStart(m_Kept, BoxType("ftyp"));
    // Sends out what is still buffered before keeping starts, so that m_position is exactly where
    // the trailer begins. The ftyp was taken above because m_Kept is reused for the moov.
    avio_flush(m_pOutput);
    m_bKeeping = true;  // the trailer: the moov from here on
    m_keptStart = m_position;
    m_Kept.clear();
    int result = av_write_trailer(m_pContext.get());
    if (result >= 0) avio_flush(m_pOutput);
    m_bKeeping = false;
    if (result < 0) return result;
    if (m_pOutput->error < 0) return m_pOutput->error;
    *pMoov = BoxAtStart(m_Kept, BoxType("moov"));
    return pFtyp->empty() || pMoov->empty() ? AVERROR_BUG : 0;
}

// Reports every byte as written, though outside the kept regions they are only counted. The size
// is a maximum because the muxer seeks back to patch: after 4 bytes at 40 in an output of 1000,
// the position is 44 and the size still 1000.
int CIndexShadow::Write(void* pOpaque, uint8_t* pBuffer, int cbBuffer) {
    CIndexShadow* pThis = static_cast<CIndexShadow*>(pOpaque);
    if (pThis->m_bKeeping) pThis->Keep(pBuffer, cbBuffer);
    pThis->m_position += cbBuffer;
    pThis->m_size = std::max(pThis->m_size, pThis->m_position);
    return cbBuffer;
}

void CIndexShadow::Keep(const uint8_t* pBuffer, int cbBuffer) {
    // Bytes before the region (the media data's size, patched at the end) are dropped.
    if (m_position < m_keptStart) return;
    // With m_keptStart 5000, 4 bytes at position 5008 land at index 8 and an empty m_Kept grows to
    // 12. Bytes written again after a seek back replace the old ones.
    const size_t at = static_cast<size_t>(m_position - m_keptStart);
    if (m_Kept.size() < at + cbBuffer) m_Kept.resize(at + cbBuffer);
    std::memcpy(m_Kept.data() + at, pBuffer, static_cast<size_t>(cbBuffer));
}

int64_t CIndexShadow::Seek(void* pOpaque, int64_t offset, int whence) {
    CIndexShadow* pThis = static_cast<CIndexShadow*>(pOpaque);
    // A hint that may be or-ed into whence; left in, it would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return pThis->m_size;
    if (whence == SEEK_CUR) offset += pThis->m_position;
    else if (whence == SEEK_END) offset += pThis->m_size;
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    if (offset < 0) return AVERROR(EINVAL);
    // A position beyond the end is accepted; m_size grows only when Write follows.
    pThis->m_position = offset;
    return offset;
}
