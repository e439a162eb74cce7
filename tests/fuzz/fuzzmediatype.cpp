// Media types from fuzz data.
#include "fuzzmediatype.h"

#include <cstring>
#include <vector>

#include "tesselmux/muxformats.h"
#include "tesselmux/muxguids.h"

namespace {

// FourCCVideo draws its index from a fixed 0 to 17, so that range has to change with the number of
// entries here.
const DWORD kFourCCs[] = {0x58564944, 0x78766964, 0x44495658, 0x64697678, 0x33564944, 0x33766964,
                          0x34564944, 0x34766964, 0x35564944, 0x35766964, 0x36564944, 0x36766964,
                          0x30345844, 0x30347864, 0x30355844, 0x30357864, 0x47444553, 0x53454447};
// SampleRate likewise draws a fixed index from 0 to 7.
const DWORD kSampleRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};

// The block's bytes, cut short now and then.
void SetBlock(FuzzedDataProvider& fdp, CMediaType* pmt, std::vector<BYTE> block) {
    // One draw in sixteen cuts the block to a length from 0 to its full size, so headers end in
    // the middle of a field. A cut to 0 becomes a null pointer with length 0 below.
    if (fdp.ConsumeIntegralInRange(0, 15) == 0) block.resize(fdp.ConsumeIntegralInRange<size_t>(0, block.size()));
    pmt->SetFormat(block.empty() ? nullptr : block.data(), static_cast<ULONG>(block.size()));
}

void AppendConfig(FuzzedDataProvider& fdp, std::vector<BYTE>* pBlock, bool bVisualStartCode) {
    // ConsumeBytes returns fewer bytes than asked when the fuzz data runs out, so the size is
    // tested again before the start code is written.
    std::vector<BYTE> config = fdp.ConsumeBytes<BYTE>(fdp.ConsumeIntegralInRange<size_t>(0, 24));
    if (bVisualStartCode && config.size() >= 4) {
        const BYTE start[4] = {0x00, 0x00, 0x01, 0xB0};
        // Overwrites the first four bytes and leaves the length as it was; shorter configurations
        // stay arbitrary.
        std::memcpy(config.data(), start, 4);
    }
    pBlock->insert(pBlock->end(), config.begin(), config.end());
}

// Both ends are included, so zero-sized pictures occur too.
LONG PictureSide(FuzzedDataProvider& fdp) { return fdp.ConsumeIntegralInRange<LONG>(0, 8192); }

DWORD SampleRate(FuzzedDataProvider& fdp) {
    // Half the draws take a common rate; the others can be any 32-bit value, zero included.
    if (fdp.ConsumeBool()) return kSampleRates[fdp.ConsumeIntegralInRange<size_t>(0, 7)];
    return fdp.ConsumeIntegral<DWORD>();
}

VIDEOINFOHEADER VideoHeader(FuzzedDataProvider& fdp, DWORD compression) {
    VIDEOINFOHEADER vih = {};
    // Only the fields set here and the frame time vary from zero. biSize is always right, so a
    // wrong header size has to come from elsewhere.
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = PictureSide(fdp);
    vih.bmiHeader.biHeight = PictureSide(fdp);
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biCompression = compression;
    // Frame times are in units of 100 ns: 400000 is 40 ms or 25 frames per second, and 333667 is
    // about 29.97. The last case can also give negative or huge values.
    switch (fdp.ConsumeIntegralInRange(0, 3)) {
    case 0: vih.AvgTimePerFrame = 0; break;
    case 1: vih.AvgTimePerFrame = 400000; break;
    case 2: vih.AvgTimePerFrame = 333667; break;
    default: vih.AvgTimePerFrame = fdp.ConsumeIntegral<REFERENCE_TIME>(); break;
    }
    return vih;
}

CMediaType FourCCVideo(FuzzedDataProvider& fdp) {
    GUID subtype = MEDIASUBTYPE_PCM;  // the FourCC form
    // A FourCC subtype has the same GUID tail as MEDIASUBTYPE_PCM, so replacing Data1 alone is
    // enough to form one.
    subtype.Data1 = kFourCCs[fdp.ConsumeIntegralInRange<size_t>(0, 17)];
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    // The same code goes into biCompression, so header and subtype agree.
    const VIDEOINFOHEADER vih = VideoHeader(fdp, subtype.Data1);
    std::vector<BYTE> block(reinterpret_cast<const BYTE*>(&vih), reinterpret_cast<const BYTE*>(&vih) + sizeof vih);
    // The configuration follows the header directly: 88 bytes of VIDEOINFOHEADER plus up to 24
    // give a block of 88 to 112 bytes before SetBlock may cut it.
    AppendConfig(fdp, &block, fdp.ConsumeBool());
    SetBlock(fdp, &mt, block);
    return mt;
}

CMediaType PrivateVideo(FuzzedDataProvider& fdp) {
    const GUID* kSubtypes[] = {&MEDIASUBTYPE_Mpeg4MuxVideo0, &MEDIASUBTYPE_Mpeg4MuxVideo4, &MEDIASUBTYPE_Mpeg4MuxVideo5};
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(kSubtypes[fdp.ConsumeIntegralInRange<size_t>(0, 2)]);
    std::vector<BYTE> block;
    // The private subtypes go with either header, so both layouts are produced for each of them.
    // The compression field stays 0 in both, leaving the subtype alone to name the kind.
    if (fdp.ConsumeBool()) {
        mt.SetFormatType(&FORMAT_Mpeg4MuxVideoInfo);
        MUXVIDEOINFOHEADER mvih = {};
        mvih.hdr = VideoHeader(fdp, 0);
        mvih.dwFrameRate = fdp.ConsumeBool() ? 25000 : fdp.ConsumeIntegral<DWORD>();
        block.assign(reinterpret_cast<const BYTE*>(&mvih), reinterpret_cast<const BYTE*>(&mvih) + sizeof mvih);
        // No start code is forced after this header, unlike in the other branch, where it is
        // drawn.
        AppendConfig(fdp, &block, false);
    } else {
        mt.SetFormatType(&FORMAT_VideoInfo);
        const VIDEOINFOHEADER vih = VideoHeader(fdp, 0);
        block.assign(reinterpret_cast<const BYTE*>(&vih), reinterpret_cast<const BYTE*>(&vih) + sizeof vih);
        AppendConfig(fdp, &block, fdp.ConsumeBool());
    }
    SetBlock(fdp, &mt, block);
    return mt;
}

CMediaType PrivateAudio(FuzzedDataProvider& fdp) {
    const GUID* kSubtypes[] = {&MEDIASUBTYPE_Mpeg4MuxAudio1, &MEDIASUBTYPE_Mpeg4MuxAudio1Timed,
                               &MEDIASUBTYPE_Mpeg4MuxAudio6, &MEDIASUBTYPE_Mpeg4MuxAudio6Timed};
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(kSubtypes[fdp.ConsumeIntegralInRange<size_t>(0, 3)]);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    // cbSize stays 0 even when configuration bytes follow, so only the block's length tells that
    // they are there.
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = 0xFF;
    wfx.nChannels = fdp.ConsumeIntegralInRange<WORD>(1, 8);
    wfx.nSamplesPerSec = SampleRate(fdp);
    wfx.nBlockAlign = 1;
    std::vector<BYTE> block(reinterpret_cast<const BYTE*>(&wfx), reinterpret_cast<const BYTE*>(&wfx) + sizeof wfx);
    AppendConfig(fdp, &block, false);
    SetBlock(fdp, &mt, block);
    return mt;
}

CMediaType MpegAudio(FuzzedDataProvider& fdp) {
    const WORD kLayers[] = {ACM_MPEG_LAYER1, ACM_MPEG_LAYER2, ACM_MPEG_LAYER3};
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    MPEG1WAVEFORMAT mwf = {};
    mwf.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    mwf.wfx.nChannels = fdp.ConsumeIntegralInRange<WORD>(0, 8);
    mwf.wfx.nSamplesPerSec = SampleRate(fdp);
    // 40 - 18 = 22 bytes follow the WAVEFORMATEX part. SetBlock can still cut the block, which
    // leaves a cbSize that promises more than is present.
    mwf.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    // Half the draws name one layer; the others can be zero or any mix of bits.
    mwf.fwHeadLayer = fdp.ConsumeBool() ? kLayers[fdp.ConsumeIntegralInRange<size_t>(0, 2)] : fdp.ConsumeIntegral<WORD>();
    mwf.fwHeadFlags = fdp.ConsumeBool() ? ACM_MPEG_ID_MPEG1 : 0;
    SetBlock(fdp, &mt, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&mwf),
                                         reinterpret_cast<const BYTE*>(&mwf) + sizeof mwf));
    return mt;
}

// An accepted pair with a format type its group does not take, or a pair the
// input refuses.
CMediaType Misfit(FuzzedDataProvider& fdp) {
    CMediaType mt = fdp.ConsumeBool() ? PrivateAudio(fdp) : FourCCVideo(fdp);
    const GUID* kFormats[] = {&FORMAT_VideoInfo2, &FORMAT_None, &FORMAT_VideoInfo, &FORMAT_WaveFormatEx};
    switch (fdp.ConsumeIntegralInRange(0, 2)) {
    // The block keeps the layout of the old format type. The draw can also hit the type's own
    // format, such as FORMAT_VideoInfo for FourCC video, and then nothing changes.
    case 0: mt.SetFormatType(kFormats[fdp.ConsumeIntegralInRange<size_t>(0, 3)]); break;
    case 1: mt.SetType(&MEDIATYPE_Stream); break;
    default: mt.SetSubtype(&MEDIASUBTYPE_Mpeg4MuxStream); break;
    }
    return mt;
}

}  // namespace

CMediaType FuzzMediaType(FuzzedDataProvider& fdp) {
    // Of ten equal draws two go to each video kind, three to private audio, two to MPEG audio and
    // one to a misfit. Once the data is used up the provider answers the lowest value, so the
    // result is FourCC video.
    switch (fdp.ConsumeIntegralInRange(0, 9)) {
    case 0: case 1: return FourCCVideo(fdp);
    case 2: case 3: return PrivateVideo(fdp);
    case 4: case 5: case 6: return PrivateAudio(fdp);
    case 7: case 8: return MpegAudio(fdp);
    default: return Misfit(fdp);
    }
}
