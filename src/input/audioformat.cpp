// CInputFormat, audio group: FORMAT_WaveFormatEx blocks. The configuration is the
// block's bytes after the 18-byte WAVEFORMATEX, or for MPEG audio the 3-byte MPEG
// audio configuration.
#include <cstring>
#include <new>

#include "input/formatblock.h"
#include "input/inputformat.h"
#include "stream/mpegaudioheader.h"
#include "stream/muxstreamtypes.h"
#include "tesselmux/muxguids.h"

namespace {

const ULONG kWaveHeadSize = sizeof(WAVEFORMATEX);     // 18
const ULONG kMpeg1WaveSize = sizeof(MPEG1WAVEFORMAT);  // 40
const DWORD kMpegAudioBufferSize = 20;

// Layer (1..3) and MPEG-1 flag of an MPEG audio block. A block without the whole
// MPEG1WAVEFORMAT counts as MPEG-1 Layer II.
void MpegLayerAndVersion(const AM_MEDIA_TYPE& mt, int* pLayer, bool* pMpeg1) {
    *pLayer = 2;
    *pMpeg1 = true;
    if (mt.cbFormat < kMpeg1WaveSize) return;
    MPEG1WAVEFORMAT mwf;
    std::memcpy(&mwf, mt.pbFormat, sizeof(mwf));
    if (mwf.fwHeadLayer == ACM_MPEG_LAYER1) *pLayer = 1;
    else if (mwf.fwHeadLayer == ACM_MPEG_LAYER3) *pLayer = 3;
    *pMpeg1 = (mwf.fwHeadFlags & ACM_MPEG_ID_MPEG1) != 0;
}

// The MPEG audio configuration for the block, as a new array (delete[]). A channel
// count or sample rate that the writer cannot code gives E_INVALIDARG rather than
// a partial configuration.
HRESULT MakeMpegAudioConfig(const AM_MEDIA_TYPE& mt, const WAVEFORMATEX& wfx, BYTE** ppConfig, LONG* pcbConfig) {
    int layer = 2;
    bool mpeg1 = true;
    MpegLayerAndVersion(mt, &layer, &mpeg1);
    BYTE buffer[kMpegAudioBufferSize];
    CBitWriter writer;
    writer.Attach(buffer, sizeof(buffer));
    if (!WriteMpegAudioHeader(writer, wfx.nChannels, wfx.nSamplesPerSec, mpeg1, layer)) return E_INVALIDARG;
    return CopyBytes(buffer, (writer.GetBitCount() + 7) / 8, ppConfig, pcbConfig);
}

// Stream type code and time-block flag of an audio subtype.
void AudioStreamType(REFGUID subtype, DWORD sampleRate, LONG* pType, BOOL* pTimeBlock) {
    const bool timed = IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio1Timed) ||
                       IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio6Timed);
    if (IsEqualGUID(subtype, MEDIASUBTYPE_MPEG1Payload)) {
        *pType = MUXSTREAM_MPEG_AUDIO;
        *pTimeBlock = TRUE;
    } else if (IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio1) ||
               IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxAudio1Timed)) {
        *pType = MUXSTREAM_AUDIO_1;
        *pTimeBlock = timed;
    } else {  // MEDIASUBTYPE_Mpeg4MuxAudio6 and its Timed form
        *pType = sampleRate == 8000 ? MUXSTREAM_AUDIO_6 : MUXSTREAM_AUDIO_7;
        *pTimeBlock = timed;
    }
}

}  // namespace

HRESULT CInputFormat::SetAudioFormat(const AM_MEDIA_TYPE& mt) noexcept {
    if (!IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx)) return E_INVALIDARG;
    if (!FormatBlockHolds(mt, kWaveHeadSize)) return E_INVALIDARG;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, mt.pbFormat, sizeof(wfx));
    AudioStreamType(mt.subtype, wfx.nSamplesPerSec, &m_StreamType, &m_bTimeBlock);

    // Everything that can fail comes first, so that a refusal keeps the records
    // and the configuration as they were.
    BYTE* pConfig = nullptr;
    LONG cbConfig = 0;
    HRESULT hr = S_OK;
    if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_MPEG1Payload)) {
        hr = MakeMpegAudioConfig(mt, wfx, &pConfig, &cbConfig);
    } else if (mt.cbFormat > kWaveHeadSize) {
        // The configuration's length comes from cbFormat, not from cbSize.
        hr = CopyFormatTail(mt, kWaveHeadSize, &pConfig, &cbConfig);
    }
    if (FAILED(hr)) return hr;
    WAVEFORMATEX* pRecord = m_pWaveFormat ? m_pWaveFormat : new (std::nothrow) WAVEFORMATEX;
    if (!pRecord) {
        delete[] pConfig;
        return E_OUTOFMEMORY;
    }

    std::memset(pRecord, 0, sizeof(*pRecord));
    pRecord->wFormatTag = wfx.wFormatTag;
    pRecord->nChannels = wfx.nChannels;
    pRecord->nSamplesPerSec = wfx.nSamplesPerSec;
    pRecord->nAvgBytesPerSec = wfx.nAvgBytesPerSec;
    pRecord->nBlockAlign = wfx.nBlockAlign;
    pRecord->wBitsPerSample = wfx.wBitsPerSample;
    m_pWaveFormat = pRecord;
    ReplaceConfig(pConfig, cbConfig);
    // An input connected again with audio after video describes audio only.
    DropVideoFormat();
    return S_OK;
}
