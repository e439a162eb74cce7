// CInputFormat, video group: FORMAT_Mpeg4MuxVideoInfo blocks (MUXVIDEOINFOHEADER
// with the configuration after it) and FORMAT_VideoInfo blocks (VIDEOINFOHEADER,
// with a configuration after it only when it starts with a visual object sequence;
// otherwise one is synthesised).
#include <cstring>
#include <new>

#include "input/formatblock.h"
#include "input/framerate.h"
#include "input/inputformat.h"
#include "input/mediatypeacceptance.h"
#include "input/mpeg4visualheader.h"
#include "tesselmux/muxguids.h"
#include "stream/muxstreamtypes.h"

namespace {

const ULONG kVideoInfoSize = sizeof(VIDEOINFOHEADER);          // 88
const ULONG kMuxVideoInfoSize = sizeof(MUXVIDEOINFOHEADER);    // 104
const BYTE kVisualObjectSequence[4] = {0x00, 0x00, 0x01, 0xB0};  // its start code

// The fields an input keeps of a video header; every other byte of the record is zero.
void FillVideoRecord(const VIDEOINFOHEADER& vih, DWORD frameRate, MUXVIDEOINFOHEADER* pRecord) {
    std::memset(pRecord, 0, sizeof(*pRecord));
    pRecord->hdr.rcSource.right = vih.rcSource.right;
    pRecord->hdr.rcSource.bottom = vih.rcSource.bottom;
    pRecord->hdr.rcTarget.right = vih.rcTarget.right;
    pRecord->hdr.rcTarget.bottom = vih.rcTarget.bottom;
    pRecord->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    pRecord->hdr.bmiHeader.biWidth = vih.bmiHeader.biWidth;
    pRecord->hdr.bmiHeader.biHeight = vih.bmiHeader.biHeight;
    pRecord->hdr.bmiHeader.biPlanes = vih.bmiHeader.biPlanes;
    pRecord->hdr.bmiHeader.biCompression = vih.bmiHeader.biCompression;
    pRecord->dwFrameRate = frameRate;
}

// Configuration of a FORMAT_Mpeg4MuxVideoInfo block: the bytes after its head, if any.
HRESULT MuxVideoInfoConfig(const AM_MEDIA_TYPE& mt, BYTE** ppConfig, LONG* pcbConfig) {
    if (mt.cbFormat <= kMuxVideoInfoSize) return S_OK;
    return CopyFormatTail(mt, kMuxVideoInfoSize, ppConfig, pcbConfig);
}

// Configuration of a FORMAT_VideoInfo block: its extra bytes when they begin with
// a visual object sequence start code, else the synthesised 29-byte header.
HRESULT VideoInfoConfig(const AM_MEDIA_TYPE& mt, const VIDEOINFOHEADER& vih, DWORD frameRate, BYTE** ppConfig,
                        LONG* pcbConfig) {
    if (mt.cbFormat >= kVideoInfoSize + sizeof(kVisualObjectSequence) &&
        std::memcmp(mt.pbFormat + kVideoInfoSize, kVisualObjectSequence, sizeof(kVisualObjectSequence)) == 0) {
        return CopyFormatTail(mt, kVideoInfoSize, ppConfig, pcbConfig);
    }
    BYTE header[MPEG4_VISUAL_HEADER_SIZE];
    WriteMpeg4VisualHeader(frameRate, vih.bmiHeader.biWidth, vih.bmiHeader.biHeight, header);
    return CopyBytes(header, sizeof(header), ppConfig, pcbConfig);
}

LONG VideoStreamType(REFGUID subtype) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxVideo4)) return MUXSTREAM_VIDEO_4;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_Mpeg4MuxVideo5)) return MUXSTREAM_VIDEO_5;
    return MUXSTREAM_MPEG4_VIDEO;
}

}  // namespace

HRESULT CInputFormat::SetVideoFormat(const AM_MEDIA_TYPE& mt) noexcept {
    m_StreamType = VideoStreamType(mt.subtype);
    m_bTimeBlock = IsMpeg4FourCC(mt.subtype) ? TRUE : FALSE;

    const bool muxVideoInfo = IsEqualGUID(mt.formattype, FORMAT_Mpeg4MuxVideoInfo);
    if (!muxVideoInfo && !IsEqualGUID(mt.formattype, FORMAT_VideoInfo)) return E_INVALIDARG;
    if (!FormatBlockHolds(mt, muxVideoInfo ? kMuxVideoInfoSize : kVideoInfoSize)) return E_INVALIDARG;
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, mt.pbFormat, sizeof(vih));

    // Everything that can fail comes first, so that a refusal keeps the records
    // and the configuration as they were.
    DWORD frameRate = 0;
    BYTE* pConfig = nullptr;
    LONG cbConfig = 0;
    HRESULT hr = S_OK;
    if (muxVideoInfo) {
        std::memcpy(&frameRate, mt.pbFormat + offsetof(MUXVIDEOINFOHEADER, dwFrameRate), sizeof(frameRate));
        hr = MuxVideoInfoConfig(mt, &pConfig, &cbConfig);
    } else {
        frameRate = FrameRateFromAvgTimePerFrame(vih.AvgTimePerFrame);
        hr = VideoInfoConfig(mt, vih, frameRate, &pConfig, &cbConfig);
    }
    if (FAILED(hr)) return hr;
    MUXVIDEOINFOHEADER* pRecord = m_pVideoFormat ? m_pVideoFormat : new (std::nothrow) MUXVIDEOINFOHEADER;
    if (!pRecord) {
        delete[] pConfig;
        return E_OUTOFMEMORY;
    }

    FillVideoRecord(vih, frameRate, pRecord);
    m_pVideoFormat = pRecord;
    ReplaceConfig(pConfig, cbConfig);
    // An input connected again with video after audio describes video only.
    DropWaveFormat();
    return S_OK;
}
