// The libavformat peer: the null muxer behind av_interleaved_write_frame.
#include "lavfpeer.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

// Opens libavformat's null muxer and sends one packet per stream and round through its
// interleaver, reusing a single AVPacket. The constructor works on a local context and stores it
// in m_pContext only after the header and time bases are accepted, so Ok() and the destructor see
// either a ready muxer or null.
CLavfPeer::CLavfPeer(int nInputs, size_t cbPayload)
    : m_nInputs(nInputs), m_cbPayload(cbPayload), m_Payloads(static_cast<size_t>(nInputs), std::vector<uint8_t>(cbPayload, 0xA5)) {
    AVFormatContext* pContext = nullptr;
    if (avformat_alloc_output_context2(&pContext, nullptr, "null", nullptr) < 0 || !pContext) return;
    for (int i = 0; i < nInputs; ++i) {
        AVStream* pStream = avformat_new_stream(pContext, nullptr);
        if (!pStream) {
            avformat_free_context(pContext);
            return;
        }
        pStream->time_base = AVRational{1, 10000000};
        pStream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        pStream->codecpar->codec_id = AV_CODEC_ID_MP2;
        pStream->codecpar->sample_rate = 48000;
        av_channel_layout_default(&pStream->codecpar->ch_layout, 2);
    }
    m_pPacket = av_packet_alloc();
    if (!m_pPacket || avformat_write_header(pContext, nullptr) < 0) {
        av_packet_free(&m_pPacket);
        avformat_free_context(pContext);
        return;
    }
    // The times are given in 100 ns units: the muxer must have kept that time base.
    for (int i = 0; i < nInputs; ++i) {
        // Writing the header may replace a requested time base. In 1/90000, for example, a
        // duration of 1000 would mean about 11 ms instead of 100 us.
        const AVRational tb = pContext->streams[i]->time_base;
        if (tb.num != 1 || tb.den != 10000000) {
            av_write_trailer(pContext);
            av_packet_free(&m_pPacket);
            avformat_free_context(pContext);
            return;
        }
    }
    m_pContext = pContext;
}

CLavfPeer::~CLavfPeer() {
    if (m_pContext) {
        // The trailer flushes packets still waiting in the interleaver, so it precedes freeing the
        // context.
        av_write_trailer(m_pContext);
        avformat_free_context(m_pContext);
    }
    av_packet_free(&m_pPacket);
}

bool CLavfPeer::Round(int64_t tStart, int64_t tDuration) {
    const int cb = static_cast<int>(m_cbPayload);
    for (int i = 0; i < m_nInputs; ++i) {
        // Each packet gets a new buffer because the interleaver may still hold the previous one
        // while it waits for other streams.
        if (av_new_packet(m_pPacket, cb) < 0) return false;
        std::memcpy(m_pPacket->data, m_Payloads[static_cast<size_t>(i)].data(), m_cbPayload);
        m_pPacket->pts = m_pPacket->dts = tStart;
        m_pPacket->duration = tDuration;
        m_pPacket->stream_index = i;
        m_pPacket->flags = AV_PKT_FLAG_KEY;
        // Takes the packet's reference; the packet is blank afterwards.
        if (av_interleaved_write_frame(m_pContext, m_pPacket) < 0) return false;
    }
    return true;
}
