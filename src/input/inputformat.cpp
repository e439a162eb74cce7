// CInputFormat: life of the records, the sort by subtype group, and the track
// description built from what the analysis kept. The analysis of each group is in
// audioformat.cpp and videoformat.cpp.
#include "input/inputformat.h"

#include "input/mediatypeacceptance.h"
#include "stream/muxstreamtypes.h"

CInputFormat::~CInputFormat() {
    delete[] m_pConfig;
    DropVideoFormat();
    DropWaveFormat();
}

HRESULT CInputFormat::CheckMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
    return CheckInputMediaType(pmt);
}

HRESULT CInputFormat::SetMediaType(const AM_MEDIA_TYPE* pmt) noexcept {
    if (!pmt) return E_POINTER;
    m_bTimeBlock = FALSE;
    // Sorted by subtype alone: the acceptance check has paired it with its major type.
    if (IsVideoGroupSubtype(pmt->subtype)) return SetVideoFormat(*pmt);
    if (IsAudioGroupSubtype(pmt->subtype)) return SetAudioFormat(*pmt);
    m_StreamType = MUXSTREAM_UNKNOWN;
    return S_OK;
}

HRESULT CInputFormat::UpdateTrack(LONG streamId, CTrackRegistry& tracks) const noexcept {
    if (m_pVideoFormat) {
        const BITMAPINFOHEADER& bmi = m_pVideoFormat->hdr.bmiHeader;
        tracks.SetTrack(streamId, m_StreamType, m_pVideoFormat->dwFrameRate, bmi.biWidth, bmi.biHeight, m_cbConfig,
                        m_pConfig);
    } else if (m_pWaveFormat) {
        tracks.SetTrack(streamId, m_StreamType, m_pWaveFormat->nSamplesPerSec, 0, 0, m_cbConfig, m_pConfig);
    }
    return S_OK;
}

DWORD CInputFormat::Rate() const noexcept {
    if (m_pVideoFormat) return m_pVideoFormat->dwFrameRate;
    if (m_pWaveFormat) return m_pWaveFormat->nSamplesPerSec;
    return 0;
}

void CInputFormat::ReplaceConfig(BYTE* pConfig, LONG cbConfig) noexcept {
    delete[] m_pConfig;
    m_pConfig = pConfig;
    m_cbConfig = pConfig ? cbConfig : 0;
}

void CInputFormat::DropVideoFormat() noexcept {
    delete m_pVideoFormat;
    m_pVideoFormat = nullptr;
}

void CInputFormat::DropWaveFormat() noexcept {
    delete m_pWaveFormat;
    m_pWaveFormat = nullptr;
}
