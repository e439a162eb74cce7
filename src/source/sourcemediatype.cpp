// Source media types for the stream kinds the multiplexer takes.
#include "source/sourcemediatype.h"

#include <cstring>

#include "tesselmux/muxformats.h"
#include "tesselmux/muxfourcc.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxkinds.h"

namespace {

// Turns a demuxed stream's parameters into the media type offered for it. ReadStreamFormat copies
// what is needed out of the AVStream into a StreamFormat, whose extradata a caller may replace
// before the next step. MakeSourceMediaType then resets the target and picks one builder by codec.
// The builders set the types, fill a head structure and, except for MPEG audio, append the
// extradata through SetHeadAndExtradata. Nothing is kept between calls.
const AVRational kDefaultFrameRate{25, 1};

// Both parts must be positive because the callers divide by one or the other: MakeVideoInfo by
// num, FramesPer1000Seconds by den. {0, 1} and {0, 0} both become 25/1.
AVRational KnownFrameRate(AVRational frameRate) {
    return frameRate.num > 0 && frameRate.den > 0 ? frameRate : kDefaultFrameRate;
}

// The VIDEOINFOHEADER both video forms start with.
VIDEOINFOHEADER MakeVideoInfo(const StreamFormat& format) {
    VIDEOINFOHEADER vih = {};
    const AVRational rate = KnownFrameRate(format.frameRate);
    vih.rcSource.right = vih.rcTarget.right = format.width;
    vih.rcSource.bottom = vih.rcTarget.bottom = format.height;
    vih.dwBitRate = static_cast<DWORD>(format.bitRate);
    // The length of a frame in 100 ns units, so the rate goes in inverted: 25/1 gives 400000, and
    // 30000/1001 gives 333667 after rounding.
    vih.AvgTimePerFrame = av_rescale(10000000, rate.den, rate.num);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = format.width;
    vih.bmiHeader.biHeight = format.height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = format.codecTag;
    return vih;
}

// Sets the format block to head (cbHead bytes) followed by the extradata.
HRESULT SetHeadAndExtradata(CMediaType* pmt, const void* pHead, size_t cbHead, const std::vector<BYTE>& extradata) {
    BYTE* pBlock = pmt->AllocFormatBuffer(static_cast<ULONG>(cbHead + extradata.size()));
    // The builders set the types before they call this, so after E_OUTOFMEMORY the media type is
    // only half filled and must not be used.
    if (!pBlock) return E_OUTOFMEMORY;
    std::memcpy(pBlock, pHead, cbHead);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!extradata.empty()) std::memcpy(pBlock + cbHead, extradata.data(), extradata.size());
    return S_OK;
}

// The multiplexer keeps the bytes after a VIDEOINFOHEADER only when they begin
// with the visual object sequence start code 00 00 01 B0.
bool BeginsWithObjectSequence(const std::vector<BYTE>& config) {
    return config.size() >= 4 && config[0] == 0 && config[1] == 0 && config[2] == 1 && config[3] == 0xB0;
}

void SetVideoType(CMediaType* pmt) {
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetTemporalCompression(TRUE);
    pmt->SetVariableSize();
}

HRESULT MakeVideoType(const StreamFormat& format, CMediaType* pmt) {
    SetVideoType(pmt);
    const GUID fourcc = FourCCSubtypeOf(format.codecTag);
    const VIDEOINFOHEADER vih = MakeVideoInfo(format);
    // FourCCSubtypeOf makes a GUID even from tag 0, so a missing tag is ruled out here.
    const bool bFourCC = format.codecTag != 0 && IsMpeg4FourCC(fourcc);
    // With a known tag, extradata starting 00 00 01 B0 takes this branch; extradata starting 00 00
    // 01 20 falls through and keeps its FourCC subtype, but under the other format type.
    if (bFourCC && (format.extradata.empty() || BeginsWithObjectSequence(format.extradata))) {
        pmt->SetSubtype(&fourcc);
        pmt->SetFormatType(&FORMAT_VideoInfo);
        return SetHeadAndExtradata(pmt, &vih, sizeof(vih), format.extradata);
    }
    MUXVIDEOINFOHEADER mvih = {};
    mvih.hdr = vih;
    mvih.dwFrameRate = FramesPer1000Seconds(format.frameRate);
    pmt->SetSubtype(bFourCC ? &fourcc : &MEDIASUBTYPE_Mpeg4MuxVideo0);
    pmt->SetFormatType(&FORMAT_Mpeg4MuxVideoInfo);
    return SetHeadAndExtradata(pmt, &mvih, sizeof(mvih), format.extradata);
}

// MP2 has no test of its own: it is what remains, since MakeSourceMediaType sends only MP1, MP2
// and MP3 this way.
WORD AcmLayer(AVCodecID codec) {
    if (codec == AV_CODEC_ID_MP1) return ACM_MPEG_LAYER1;
    if (codec == AV_CODEC_ID_MP3) return ACM_MPEG_LAYER3;
    return ACM_MPEG_LAYER2;
}

HRESULT MakeAudioType(const StreamFormat& format, CMediaType* pmt) {
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetVariableSize();
    MPEG1WAVEFORMAT mwf = {};
    mwf.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    mwf.wfx.nChannels = static_cast<WORD>(format.channels);
    mwf.wfx.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    mwf.wfx.nAvgBytesPerSec = static_cast<DWORD>(format.bitRate / 8);
    mwf.wfx.nBlockAlign = 1;
    mwf.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    mwf.fwHeadLayer = AcmLayer(format.codec);
    mwf.dwHeadBitrate = static_cast<DWORD>(format.bitRate);
    mwf.fwHeadMode = format.channels == 1 ? ACM_MPEG_SINGLECHANNEL : ACM_MPEG_STEREO;
    mwf.wHeadEmphasis = 1;
    // 32000 Hz is the lowest MPEG-1 rate, so 44100 sets the flag, while 22050, an MPEG-2 rate,
    // leaves it clear.
    mwf.fwHeadFlags = format.sampleRate >= 32000 ? ACM_MPEG_ID_MPEG1 : 0;
    return pmt->SetFormat(reinterpret_cast<const BYTE*>(&mwf), sizeof(mwf)) ? S_OK : E_OUTOFMEMORY;
}

// H.264 and H.263 under their private subtypes: a MUXVIDEOINFOHEADER (the
// kind's FourCC as compression) and the configuration.
HRESULT MakePrivateVideoType(const StreamFormat& format, const GUID& subtype, DWORD fourcc, CMediaType* pmt) {
    SetVideoType(pmt);
    // MakeVideoInfo takes biCompression from codecTag and format is const, so a copy carries the
    // kind's code; passing format itself would put the container's tag there.
    StreamFormat tagged = format;
    tagged.codecTag = fourcc;
    MUXVIDEOINFOHEADER mvih = {};
    mvih.hdr = MakeVideoInfo(tagged);
    mvih.dwFrameRate = FramesPer1000Seconds(format.frameRate);
    pmt->SetSubtype(&subtype);
    pmt->SetFormatType(&FORMAT_Mpeg4MuxVideoInfo);
    return SetHeadAndExtradata(pmt, &mvih, sizeof(mvih), format.extradata);
}

// AAC and AMR under their private subtypes: a WAVEFORMATEX and the
// configuration (cbSize its length).
HRESULT MakePrivateAudioType(const StreamFormat& format, const GUID& subtype, WORD formatTag, CMediaType* pmt) {
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&subtype);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetVariableSize();
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = formatTag;
    wfx.nChannels = static_cast<WORD>(format.channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wfx.nAvgBytesPerSec = static_cast<DWORD>(format.bitRate / 8);
    wfx.nBlockAlign = 1;
    // A two-byte AudioSpecificConfig gives cbSize 2 and a block of 18 + 2 = 20 bytes; without a
    // configuration cbSize is 0 and the block ends with the head.
    wfx.cbSize = static_cast<WORD>(format.extradata.size());
    return SetHeadAndExtradata(pmt, &wfx, sizeof(wfx), format.extradata);
}

}  // namespace

StreamFormat ReadStreamFormat(const AVStream* pStream) {
    const AVCodecParameters* par = pStream->codecpar;
    StreamFormat format;
    format.codec = par->codec_id;
    format.codecTag = par->codec_tag;
    format.width = par->width;
    format.height = par->height;
    // Only the numerator is tested here; when r_frame_rate is unset too, KnownFrameRate supplies
    // the default later.
    format.frameRate = pStream->avg_frame_rate.num > 0 ? pStream->avg_frame_rate : pStream->r_frame_rate;
    format.sampleRate = par->sample_rate;
    format.channels = par->ch_layout.nb_channels;
    format.bitRate = par->bit_rate;
    if (par->extradata && par->extradata_size > 0)
        format.extradata.assign(par->extradata, par->extradata + par->extradata_size);
    return format;
}

HRESULT MakeSourceMediaType(const StreamFormat& format, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // Done before the codec is looked at, so *pmt is reset even when the call ends in
    // E_INVALIDARG.
    pmt->InitMediaType();
    switch (format.codec) {
    case AV_CODEC_ID_MPEG4: return MakeVideoType(format, pmt);
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return MakeAudioType(format, pmt);
    case AV_CODEC_ID_H264: return MakePrivateVideoType(format, MEDIASUBTYPE_Mpeg4MuxH264, MUXKIND_FOURCC_H264, pmt);
    case AV_CODEC_ID_H263: return MakePrivateVideoType(format, MEDIASUBTYPE_Mpeg4MuxH263, MUXKIND_FOURCC_H263, pmt);
    case AV_CODEC_ID_AAC: return MakePrivateAudioType(format, MEDIASUBTYPE_Mpeg4MuxAac, MUXKIND_WAVE_AAC, pmt);
    // Both AMR codecs share one subtype; the format tag is what tells narrowband from wideband.
    case AV_CODEC_ID_AMR_NB:
        return MakePrivateAudioType(format, MEDIASUBTYPE_Mpeg4MuxAmr, MUXKIND_WAVE_AMR_NB, pmt);
    case AV_CODEC_ID_AMR_WB:
        return MakePrivateAudioType(format, MEDIASUBTYPE_Mpeg4MuxAmr, MUXKIND_WAVE_AMR_WB, pmt);
    default: return E_INVALIDARG;
    }
}

GUID FourCCSubtypeOf(uint32_t codecTag) {
    GUID subtype = MEDIASUBTYPE_PCM;  // the FourCC form, with Data1 1
    // The tag holds its first character in the lowest byte: 'mp4v' is 0x7634706D, which gives
    // {7634706D-0000-0010-8000-00AA00389B71}.
    subtype.Data1 = codecTag;
    return subtype;
}

DWORD FramesPer1000Seconds(AVRational frameRate) {
    const AVRational rate = KnownFrameRate(frameRate);
    // The rate goes in upright here, unlike in MakeVideoInfo: 30000/1001 gives 29970.
    return static_cast<DWORD>(av_rescale(1000, rate.num, rate.den));
}
