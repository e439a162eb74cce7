// Builders of the input media types the tests feed.
#include "testmediatypes.h"

#include <cstring>
#include <vector>

// Reads exactly four characters, so fourcc must hold at least that many; a terminator is not
// looked for.
GUID FourCCSubtype(const char* fourcc) {
    GUID g = MEDIASUBTYPE_PCM;  // the FourCC GUID form: {XXXXXXXX-0000-0010-8000-00AA00389B71}
    // The first character lands in the lowest byte: "XVID" gives 0x44495658. The step through BYTE
    // keeps a character above 0x7F from being sign-extended over the others.
    g.Data1 = static_cast<DWORD>(static_cast<BYTE>(fourcc[0])) | static_cast<DWORD>(static_cast<BYTE>(fourcc[1])) << 8 |
              static_cast<DWORD>(static_cast<BYTE>(fourcc[2])) << 16 | static_cast<DWORD>(static_cast<BYTE>(fourcc[3])) << 24;
    return g;
}

CMediaType MakeAudioType(REFGUID subtype, DWORD nSamplesPerSec, WORD nChannels, WORD cbExtra) {
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    // Head and extra bytes share one block, because cbSize counts bytes that directly follow the
    // structure.
    std::vector<BYTE> block(sizeof(WAVEFORMATEX) + cbExtra);
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = 0xFF;
    wfx.nChannels = nChannels;
    wfx.nSamplesPerSec = nSamplesPerSec;
    wfx.nBlockAlign = 1;
    wfx.cbSize = cbExtra;
    std::memcpy(block.data(), &wfx, sizeof wfx);
    // The product is cut to a byte: the fifteenth extra byte is 0xFF and the sixteenth 0x10.
    for (WORD i = 0; i < cbExtra; ++i) block[sizeof wfx + i] = static_cast<BYTE>(0x11 * (i + 1));
    mt.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return mt;
}

CMediaType MakeMpegAudioType(DWORD nSamplesPerSec, WORD nChannels, int layer) {
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    MPEG1WAVEFORMAT mwf = {};
    mwf.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    mwf.wfx.nChannels = nChannels;
    mwf.wfx.nSamplesPerSec = nSamplesPerSec;
    // Only what follows the WAVEFORMATEX head is counted: 40 - 18 = 22 bytes.
    mwf.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    // Layer II is also the result for a number outside 1 to 3.
    mwf.fwHeadLayer = layer == 1 ? ACM_MPEG_LAYER1 : layer == 3 ? ACM_MPEG_LAYER3 : ACM_MPEG_LAYER2;
    mwf.fwHeadFlags = ACM_MPEG_ID_MPEG1;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&mwf), sizeof mwf);
    return mt;
}

CMediaType MakeFourCCVideoType(const char* fourcc, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame) {
    CMediaType mt(&MEDIATYPE_Video);
    const GUID subtype = FourCCSubtype(fourcc);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = avgTimePerFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 12;
    // The code equals the subtype's Data1, so the format block and the subtype name the same
    // codec. Fields not set here, such as biSizeImage, stay 0.
    vih.bmiHeader.biCompression = subtype.Data1;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
    return mt;
}
