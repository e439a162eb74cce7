// The stream adapter's type conversion.
#include "writer/streamadaptation.h"

#include <cstring>
#include <vector>

#include "stream/bytes.h"
#include "tesselmux/muxformats.h"
#include "tesselmux/muxguids.h"
#include "writer/adaptedtypes.h"
#include "writer/mpeg4vol.h"
#include "writer/mpegaudioframe.h"

namespace {

// Turns the media type of an MPEG audio or MPEG-4 video stream into one the multiplexer takes,
// then refines it from the stream itself. SetInputType picks AdaptAudio or AdaptVideo by major
// type and subtype; each validates the input block and builds a new one, which ends up in
// m_Output. FirstSample then looks for a real frame header or video object layer and replaces
// m_Output when that tells more. The format type held in m_Output tells FirstSample which kind of
// stream it has, and m_bFirstSample lets one sample through each time it is set.
const ULONG kWaveHeadSize = sizeof(WAVEFORMATEX);      // 18
const ULONG kMpeg1WaveSize = sizeof(MPEG1WAVEFORMAT);  // 40
const ULONG kVideoInfoSize = sizeof(VIDEOINFOHEADER);  // 88, bmiHeader at 48
const ULONG kVideoInfo2Size = 112;                     // VIDEOINFOHEADER2, bmiHeader at 72
const ULONG kVideoInfo2BitmapOffset = 72;
const ULONG kBitmapHeadSize = sizeof(BITMAPINFOHEADER);  // 40
const LONGLONG kDefaultFrameTime = 400000;               // 25 frames per second

// MPEG1WAVEFORMAT.fwHeadFlags bits besides ACM_MPEG_ID_MPEG1; each is the stream's
// bit of that name (the protection bit is set when no CRC follows the header).
const WORD kAcmPrivateBit = 0x0001;
const WORD kAcmCopyright = 0x0002;
const WORD kAcmOriginalHome = 0x0004;
const WORD kAcmProtectionBit = 0x0008;

// The MPEG-1 rates and those of MPEG-2 and MPEG-2.5 (half and a quarter of them).
bool MpegVersionOfRate(DWORD rate, MpegAudioVersion* pVersion) {
    // The nine rates are all different, so the order of the tests does not matter: 22050 is 44100
    // / 2 (MPEG-2) and 11025 is 44100 / 4 (MPEG-2.5). *pVersion is left unset when no rate
    // matches.
    const DWORD mpeg1[] = {32000, 44100, 48000};
    for (DWORD r : mpeg1) {
        if (rate == r) *pVersion = MPEG_AUDIO_1;
        else if (rate == r / 2) *pVersion = MPEG_AUDIO_2;
        else if (rate == r / 4) *pVersion = MPEG_AUDIO_25;
        else continue;
        return true;
    }
    return false;
}

WORD AcmLayer(int layer) { return layer == 1 ? ACM_MPEG_LAYER1 : layer == 3 ? ACM_MPEG_LAYER3 : ACM_MPEG_LAYER2; }

WORD AcmMode(int channelMode) {
    // Indexed by the frame header's two-bit channel mode: 0 stereo, 1 joint stereo, 2 dual
    // channel, 3 single channel. The mask keeps the index inside the table.
    const WORD modes[4] = {ACM_MPEG_STEREO, ACM_MPEG_JOINTSTEREO, ACM_MPEG_DUALCHANNEL, ACM_MPEG_SINGLECHANNEL};
    return modes[channelMode & 3];
}

HRESULT SetAudioOutput(const MPEG1WAVEFORMAT& mwf, CMediaType* pOut) {
    // Built in a local, so *pOut stays as it was when the format block cannot be allocated.
    CMediaType out(&MEDIATYPE_Audio);
    out.SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
    out.SetFormatType(&FORMAT_WaveFormatEx);
    out.SetVariableSize();
    if (!out.SetFormat(reinterpret_cast<const BYTE*>(&mwf), sizeof(mwf))) return E_OUTOFMEMORY;
    return pOut->Set(out);
}

// The fixed fields of every output block.
MPEG1WAVEFORMAT AudioHead(int channels, DWORD rate, DWORD bitRate) {
    // Zeroing sets the fields not assigned below, the PTS ones among them, to the same value in
    // every block, which the byte comparison in SameHeaderFields depends on.
    MPEG1WAVEFORMAT mwf = {};
    mwf.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    mwf.wfx.nChannels = static_cast<WORD>(channels);
    mwf.wfx.nSamplesPerSec = rate;
    mwf.wfx.nAvgBytesPerSec = bitRate / 8;
    mwf.wfx.nBlockAlign = 1;
    // 40 - 18 = 22 bytes follow the WAVEFORMATEX.
    mwf.wfx.cbSize = kMpeg1WaveSize - kWaveHeadSize;
    mwf.dwHeadBitrate = bitRate;
    // Emphasis is stored one above the frame header's two-bit value, so 1 means none.
    mwf.wHeadEmphasis = 1;
    return mwf;
}

HRESULT AdaptAudio(const AM_MEDIA_TYPE& mt, CMediaType* pOut) {
    if (!IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) || !mt.pbFormat || mt.cbFormat < kWaveHeadSize)
        return VFW_E_TYPE_NOT_ACCEPTED;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, mt.pbFormat, sizeof(wfx));
    MpegAudioVersion version;
    // A block shorter than its cbSize says is cut off.
    if (kWaveHeadSize + wfx.cbSize > mt.cbFormat || (wfx.nChannels != 1 && wfx.nChannels != 2) ||
        !MpegVersionOfRate(wfx.nSamplesPerSec, &version))
        return VFW_E_TYPE_NOT_ACCEPTED;

    const bool bLayer3 = IsEqualGUID(mt.subtype, kSubtypeMpegLayer3);
    MPEG1WAVEFORMAT given = {};
    // A Layer III block continues differently after its WAVEFORMATEX, so it is not read as an
    // MPEG1WAVEFORMAT whatever its length.
    const bool bWhole = !bLayer3 && mt.cbFormat >= kMpeg1WaveSize;
    if (bWhole) std::memcpy(&given, mt.pbFormat, sizeof(given));
    // The layers are flag values; zero or a combination of several names no single layer and is
    // refused.
    if (bWhole && given.fwHeadLayer != ACM_MPEG_LAYER1 && given.fwHeadLayer != ACM_MPEG_LAYER2 &&
        given.fwHeadLayer != ACM_MPEG_LAYER3)
        return VFW_E_TYPE_NOT_ACCEPTED;

    // Without a header bit rate the average byte rate stands in: 16000 bytes per second give
    // 128000 bits per second. If that is zero too, the first frame supplies the rate.
    const DWORD bitRate = bWhole && given.dwHeadBitrate ? given.dwHeadBitrate : wfx.nAvgBytesPerSec * 8;
    MPEG1WAVEFORMAT mwf = AudioHead(wfx.nChannels, wfx.nSamplesPerSec, bitRate);
    mwf.fwHeadLayer = bLayer3 ? ACM_MPEG_LAYER3 : bWhole ? given.fwHeadLayer : ACM_MPEG_LAYER2;
    // The block's mode where it agrees with the channel count.
    const bool bMono = wfx.nChannels == 1;
    // A mode that contradicts nChannels is dropped: single channel with two channels becomes plain
    // stereo.
    const bool bGivenMode = bWhole && given.fwHeadMode != 0 && ((given.fwHeadMode == ACM_MPEG_SINGLECHANNEL) == bMono);
    mwf.fwHeadMode = bGivenMode ? given.fwHeadMode : bMono ? ACM_MPEG_SINGLECHANNEL : ACM_MPEG_STEREO;
    if (bWhole) {
        mwf.fwHeadModeExt = given.fwHeadModeExt;
        // Values outside 1 to 4 leave the 1 that AudioHead set.
        if (given.wHeadEmphasis >= 1 && given.wHeadEmphasis <= 4) mwf.wHeadEmphasis = given.wHeadEmphasis;
        // The block's own MPEG-1 flag is masked out, because the sample rate decides it below.
        mwf.fwHeadFlags = given.fwHeadFlags & (kAcmPrivateBit | kAcmCopyright | kAcmOriginalHome | kAcmProtectionBit);
    }
    if (version == MPEG_AUDIO_1) mwf.fwHeadFlags |= ACM_MPEG_ID_MPEG1;
    return SetAudioOutput(mwf, pOut);
}

MPEG1WAVEFORMAT AudioFormatOfFrame(const MpegAudioFrameHeader& h) {
    MPEG1WAVEFORMAT mwf = AudioHead(h.Channels(), h.sampleRate, h.bitRate);
    mwf.fwHeadLayer = AcmLayer(h.layer);
    mwf.fwHeadMode = AcmMode(h.channelMode);
    // The extension has meaning in joint stereo alone; there the two-bit value becomes a flag, so
    // 2 gives 1 << 2 = 4.
    mwf.fwHeadModeExt = h.channelMode == 1 ? static_cast<WORD>(1 << h.modeExtension) : 0;
    mwf.wHeadEmphasis = static_cast<WORD>(h.emphasis + 1);
    mwf.fwHeadFlags = (h.bPrivate ? kAcmPrivateBit : 0) | (h.bCopyright ? kAcmCopyright : 0) |
                      (h.bOriginal ? kAcmOriginalHome : 0) | (h.bProtected ? 0 : kAcmProtectionBit) |
                      (h.version == MPEG_AUDIO_1 ? ACM_MPEG_ID_MPEG1 : 0);
    return mwf;
}

// True when both blocks hold the same header fields (both are made whole, with
// zero PTS fields, so their bytes compare).
bool SameHeaderFields(const MPEG1WAVEFORMAT& a, const MPEG1WAVEFORMAT& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The VIDEOINFOHEADER fields of a FORMAT_VideoInfo or FORMAT_VideoInfo2 block, with
// the offset of what follows its head; false for a short or implausible block.
bool ReadVideoHead(const AM_MEDIA_TYPE& mt, VIDEOINFOHEADER* pVih, ULONG* pcbHead) {
    ULONG cbHead = 0;
    ULONG bitmapOffset = 0;
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo)) {
        cbHead = kVideoInfoSize;
        bitmapOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2)) {
        cbHead = kVideoInfo2Size;
        bitmapOffset = kVideoInfo2BitmapOffset;
    } else {
        return false;
    }
    if (!mt.pbFormat || mt.cbFormat < cbHead) return false;
    // rcSource, rcTarget, the rates and AvgTimePerFrame share their offsets in both.
    std::memcpy(pVih, mt.pbFormat, offsetof(VIDEOINFOHEADER, bmiHeader));
    std::memcpy(&pVih->bmiHeader, mt.pbFormat + bitmapOffset, kBitmapHeadSize);
    const BITMAPINFOHEADER& bmi = pVih->bmiHeader;
    // cbHead exceeds bitmapOffset, so the subtraction cannot wrap. A negative height (a top-down
    // picture) passes; zero does not.
    if (bmi.biSize < kBitmapHeadSize || bmi.biSize > mt.cbFormat - bitmapOffset || bmi.biWidth <= 0 ||
        bmi.biHeight == 0 || pVih->AvgTimePerFrame < 0)
        return false;
    // The copy holds just the 40 fixed bytes. What a larger biSize covers stays in the tail after
    // cbHead, where AdaptVideo searches for stream headers.
    pVih->bmiHeader.biSize = kBitmapHeadSize;
    *pcbHead = cbHead;
    return true;
}

// Frames per 1000 seconds of a frame duration, rounded, at least 1.
DWORD FrameRateOf(LONGLONG frameTime) {
    if (frameTime == 0) frameTime = kDefaultFrameTime;
    // 10000000000 units of 100 ns are 1000 seconds: a duration of 400000 gives 25000, and 333667
    // gives 29970. Adding half the divisor rounds to nearest.
    const LONGLONG rate = (10000000000LL + frameTime / 2) / frameTime;
    return rate < 1 ? 1 : static_cast<DWORD>(rate);
}

HRESULT SetVideoOutput(const VIDEOINFOHEADER& vih, const std::vector<BYTE>& config, CMediaType* pOut) {
    CMediaType out(&MEDIATYPE_Video);
    out.SetSubtype(&MEDIASUBTYPE_Mpeg4MuxVideo0);
    out.SetTemporalCompression(TRUE);
    out.SetVariableSize();
    std::vector<BYTE> block;
    if (config.empty()) {
        // The multiplexer makes its own header from the VIDEOINFOHEADER.
        out.SetFormatType(&FORMAT_VideoInfo);
        block.assign(reinterpret_cast<const BYTE*>(&vih), reinterpret_cast<const BYTE*>(&vih) + sizeof(vih));
    } else {
        out.SetFormatType(&FORMAT_Mpeg4MuxVideoInfo);
        MUXVIDEOINFOHEADER mvih = {};
        mvih.hdr = vih;
        mvih.dwFrameRate = FrameRateOf(vih.AvgTimePerFrame);
        block.assign(reinterpret_cast<const BYTE*>(&mvih), reinterpret_cast<const BYTE*>(&mvih) + sizeof(mvih));
        // The stream's headers follow the fixed structure directly, so the block's total length is
        // what tells their size.
        block.insert(block.end(), config.begin(), config.end());
    }
    if (!out.SetFormat(block.data(), static_cast<ULONG>(block.size()))) return E_OUTOFMEMORY;
    return pOut->Set(out);
}

HRESULT AdaptVideo(const AM_MEDIA_TYPE& mt, CMediaType* pOut) {
    VIDEOINFOHEADER vih = {};
    ULONG cbHead = 0;
    if (!ReadVideoHead(mt, &vih, &cbHead)) return VFW_E_TYPE_NOT_ACCEPTED;
    // Filled in before the block is made, so both output forms carry a frame duration above zero.
    if (vih.AvgTimePerFrame == 0) vih.AvgTimePerFrame = kDefaultFrameTime;
    std::vector<BYTE> config;
    // The result is not tested: whether config holds bytes decides which format type
    // SetVideoOutput chooses.
    FindVideoObjectLayer(mt.pbFormat + cbHead, mt.cbFormat - cbHead, &config);
    return SetVideoOutput(vih, config, pOut);
}

}  // namespace

HRESULT CStreamAdaptation::SetInputType(const AM_MEDIA_TYPE& mt) {
    // The new type is made in a local, so a refused input leaves m_Output and m_bFirstSample
    // untouched.
    CMediaType out;
    HRESULT hr = VFW_E_TYPE_NOT_ACCEPTED;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Audio) && IsAdaptedAudioSubtype(mt.subtype))
        hr = AdaptAudio(mt, &out);
    else if (IsEqualGUID(mt.majortype, MEDIATYPE_Video) && IsAdaptedVideoSubtype(mt.subtype))
        hr = AdaptVideo(mt, &out);
    if (FAILED(hr)) return hr;
    hr = m_Output.Set(out);
    if (FAILED(hr)) return hr;
    m_bFirstSample = true;
    return S_OK;
}

void CStreamAdaptation::Reset() {
    m_Output.InitMediaType();
    // With no type held there is nothing to refine, so FirstSample answers S_FALSE until it is
    // armed again.
    m_bFirstSample = false;
}

HRESULT CStreamAdaptation::FirstSample(const BYTE* p, size_t cb, CMediaType* pChanged) {
    if (!m_bFirstSample) return S_FALSE;
    // Cleared before the sample is examined: a first sample without a recognisable header uses up
    // the chance, and later ones are not searched until SetInputType or RestartStream.
    m_bFirstSample = false;
    CMediaType changed;
    HRESULT hr = S_FALSE;
    // An empty type, or video that already carries its own headers (FORMAT_Mpeg4MuxVideoInfo),
    // matches neither branch and stays as it is.
    if (IsEqualGUID(m_Output.formattype, FORMAT_WaveFormatEx)) {
        MpegAudioFrameHeader h;
        if (!FindMpegAudioFrameHeader(p, cb, &h)) return S_FALSE;
        MPEG1WAVEFORMAT current;
        // The audio block in m_Output comes from SetAudioOutput, so it has the full 40 bytes read
        // here.
        std::memcpy(&current, m_Output.pbFormat, sizeof(current));
        const MPEG1WAVEFORMAT framed = AudioFormatOfFrame(h);
        if (SameHeaderFields(current, framed)) return S_FALSE;
        hr = SetAudioOutput(framed, &changed);
    } else if (IsEqualGUID(m_Output.formattype, FORMAT_VideoInfo)) {
        std::vector<BYTE> config;
        if (!FindVideoObjectLayer(p, cb, &config)) return S_FALSE;
        VIDEOINFOHEADER vih;
        std::memcpy(&vih, m_Output.pbFormat, sizeof(vih));
        hr = SetVideoOutput(vih, config, &changed);
    }
    // Also returns the S_FALSE left when neither branch ran.
    if (hr != S_OK) return hr;
    hr = m_Output.Set(changed);
    if (FAILED(hr)) return hr;
    hr = pChanged->Set(changed);
    return FAILED(hr) ? hr : S_OK;
}
