// The packet converters of the H.264 and AAC kinds.
#include "source/packetconverter.h"

#include <cstring>

extern "C" {
#include <libavcodec/bsf.h>
}

#include "source/avcconfig.h"

namespace {

// Rewrites packets in place for the multiplexer, with one converter per stream chosen from its
// codec parameters. H.264 without an avcC record is repacked into a new buffer, AAC goes through a
// libavcodec filter, and other streams get no converter. On failure both converters empty the
// packet and return a negative result.
class CAnnexBConverter : public CPacketConverter {
public:
    int Convert(AVPacket* pPacket) override {
        const std::vector<BYTE> units = AnnexBToLengthPrefixed(pPacket->data, static_cast<size_t>(pPacket->size));
        AVPacketHolder pOut = NewPacket();
        // A new buffer is needed because the converted units can differ in size from the input.
        // The properties are copied while the input packet still has them.
        if (!pOut || av_new_packet(pOut.get(), static_cast<int>(units.size())) < 0 ||
            av_packet_copy_props(pOut.get(), pPacket) < 0) {
            av_packet_unref(pPacket);
            return AVERROR(ENOMEM);
        }
        if (!units.empty()) std::memcpy(pOut->data, units.data(), units.size());
        // The old data is released first, since av_packet_move_ref overwrites its destination
        // without freeing it.
        av_packet_unref(pPacket);
        av_packet_move_ref(pPacket, pOut.get());
        return 0;
    }
};

struct BsfFreer {
    // av_bsf_free wants the address of a pointer and nulls it; here that is the deleter's own
    // copy.
    void operator()(AVBSFContext* pContext) const { av_bsf_free(&pContext); }
};

// A one-in, one-out bitstream filter of libavcodec.
class CFilterConverter : public CPacketConverter {
public:
    // Each step runs only if the one before succeeded. A failure is stored, not thrown, and comes
    // out of the first Convert.
    CFilterConverter(const char* name, const AVCodecParameters* par) {
        const AVBitStreamFilter* pFilter = av_bsf_get_by_name(name);
        AVBSFContext* pContext = nullptr;
        m_nInitResult = pFilter ? av_bsf_alloc(pFilter, &pContext) : AVERROR_BSF_NOT_FOUND;
        m_pContext.reset(pContext);
        if (m_nInitResult >= 0) m_nInitResult = avcodec_parameters_copy(m_pContext->par_in, par);
        if (m_nInitResult >= 0) m_nInitResult = av_bsf_init(m_pContext.get());
    }
    int Convert(AVPacket* pPacket) override {
        int result = m_nInitResult;
        // On success the filter takes over the packet's reference and leaves it blank to receive
        // the output; on failure the caller's packet still has its data, hence the unref below.
        if (result >= 0) result = av_bsf_send_packet(m_pContext.get(), pPacket);
        if (result < 0) {
            av_packet_unref(pPacket);
            return result;
        }
        result = av_bsf_receive_packet(m_pContext.get(), pPacket);
        // EAGAIN means the filter gave nothing for this packet, which breaks the one-in, one-out
        // rule and so counts as bad data.
        return result == AVERROR(EAGAIN) ? AVERROR_INVALIDDATA : result;
    }

private:
    std::unique_ptr<AVBSFContext, BsfFreer> m_pContext;
    int m_nInitResult;  // the filter's setup: below 0 when it failed, which every Convert returns
};

}  // namespace

bool CarriesAnnexB(const AVCodecParameters* par) {
    // An avcC record starts with version byte 1. The size test comes first so that empty extradata
    // is not read.
    return par->codec_id == AV_CODEC_ID_H264 && (par->extradata_size <= 0 || par->extradata[0] != 1);
}

std::unique_ptr<CPacketConverter> MakePacketConverter(const AVCodecParameters* par) {
    if (CarriesAnnexB(par)) return std::make_unique<CAnnexBConverter>();
    if (par->codec_id == AV_CODEC_ID_AAC) return std::make_unique<CFilterConverter>("aac_adtstoasc", par);
    return nullptr;
}
