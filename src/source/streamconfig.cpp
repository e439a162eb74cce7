// The configurations of the streams' kinds.
#include "source/streamconfig.h"

#include "libav/holders.h"
#include "libav/libavlog.h"
#include "libav/mediaerror.h"
#include "source/avcconfig.h"
#include "source/mediafile.h"
#include "source/mpeg4config.h"
#include "source/packetconverter.h"

namespace {

// The first packet of stream index of the file at path, opened anew; an empty
// holder's packet (size 0) when there is none.
AVPacketHolder FirstPacketOf(const std::string& path, int index) {
    CMediaFile file(path);
    AVPacketHolder pPacket = NewPacket();
    if (!pPacket) throw MediaError("out of memory");
    while (file.ReadPacket(pPacket.get()) >= 0) {
        if (pPacket->stream_index == index) return pPacket;
        av_packet_unref(pPacket.get());
    }
    return pPacket;
}

std::string StreamName(const std::string& path, const AVStream* pStream) {
    return path + " stream " + std::to_string(pStream->index);
}

std::vector<BYTE> Mpeg4Configuration(const std::string& path, const StreamFormat& format, const AVStream* pStream) {
    if (HoldsVideoObjectLayer(format.extradata.data(), format.extradata.size())) return format.extradata;
    const AVPacketHolder pFrame = FirstPacketOf(path, pStream->index);
    return OwnMpeg4Configuration(format.extradata, pFrame->data, static_cast<size_t>(pFrame->size));
}

// The avcC record: the container's, else built from the parameter sets of the
// byte-stream configuration or, without one, of the first access unit.
std::vector<BYTE> AvcConfiguration(const std::string& path, const StreamFormat& format, const AVStream* pStream) {
    std::vector<BYTE> record;
    if (!CarriesAnnexB(pStream->codecpar)) {
        record = format.extradata;
    } else if (!format.extradata.empty()) {
        record = AvcConfigurationOf(format.extradata.data(), format.extradata.size());
    } else {
        const AVPacketHolder pFrame = FirstPacketOf(path, pStream->index);
        record = AvcConfigurationOf(pFrame->data, static_cast<size_t>(pFrame->size));
    }
    if (record.size() < 7)
        throw MediaError(StreamName(path, pStream) + " is H.264 without its sequence and picture parameter sets");
    return record;
}

// The AudioSpecificConfig: the container's, else the one the ADTS filter makes
// from the first frame's header.
std::vector<BYTE> AacConfiguration(const std::string& path, const StreamFormat& format, const AVStream* pStream) {
    if (!format.extradata.empty()) return format.extradata;
    const AVPacketHolder pFrame = FirstPacketOf(path, pStream->index);
    std::unique_ptr<CPacketConverter> pConverter = MakePacketConverter(pStream->codecpar);
    TakeLibavError();
    const int result = pFrame->size > 0 ? pConverter->Convert(pFrame.get()) : AVERROR_INVALIDDATA;
    size_t cbConfig = 0;
    const uint8_t* pConfig =
        result >= 0 ? av_packet_get_side_data(pFrame.get(), AV_PKT_DATA_NEW_EXTRADATA, &cbConfig) : nullptr;
    if (!pConfig || cbConfig == 0)
        throw MediaError(StreamName(path, pStream) + " is AAC without an AudioSpecificConfig or an ADTS header" +
                         (result < 0 ? ": " + LibavFailureText(result) : std::string()));
    return std::vector<BYTE>(pConfig, pConfig + cbConfig);
}

}  // namespace

StreamFormat SourceFormatOf(const std::string& path, const AVStream* pStream) {
    StreamFormat format = ReadStreamFormat(pStream);
    switch (format.codec) {
    case AV_CODEC_ID_MPEG4: format.extradata = Mpeg4Configuration(path, format, pStream); break;
    case AV_CODEC_ID_H264: format.extradata = AvcConfiguration(path, format, pStream); break;
    case AV_CODEC_ID_AAC: format.extradata = AacConfiguration(path, format, pStream); break;
    default: break;
    }
    return format;
}
