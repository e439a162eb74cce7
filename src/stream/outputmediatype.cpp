// The output media type: its identifiers, its fixed fields and the two-pass build of
// its format block from the track registry.
#include "stream/outputmediatype.h"

#include <cstring>
#include <new>

#include "tesselmux/muxguids.h"

// Recognises the output media type and holds one instance of it. The constructor fills the fixed
// fields, Build adds the track table as format block, and FreeBlock drops it for both Build and
// the destructor. m_pBlock and m_mt.pbFormat share one allocation, so they must change together.
bool IsOutputMediaType(const AM_MEDIA_TYPE& mt) noexcept {
    return IsEqualGUID(mt.majortype, MEDIATYPE_Stream) && IsEqualGUID(mt.subtype, MEDIASUBTYPE_Mpeg4MuxStream) &&
           IsEqualGUID(mt.formattype, FORMAT_Mpeg4MuxTrackTable);
}

COutputMediaType::COutputMediaType() noexcept {
    std::memset(&m_mt, 0, sizeof(m_mt));
    m_mt.majortype = MEDIATYPE_Stream;
    m_mt.subtype = MEDIASUBTYPE_Mpeg4MuxStream;
    m_mt.bFixedSizeSamples = TRUE;
    m_mt.bTemporalCompression = FALSE;
    m_mt.lSampleSize = 1;
    m_mt.formattype = FORMAT_Mpeg4MuxTrackTable;
    m_mt.pUnk = nullptr;
}

COutputMediaType::~COutputMediaType() { FreeBlock(); }

HRESULT COutputMediaType::Build(const CTrackRegistry& tracks) noexcept {
    FreeBlock();
    // The null pass only measures; the registry must not change before the second pass, which is
    // given no buffer size.
    const size_t cbBlock = tracks.WriteTrackTable(nullptr);
    // cbFormat is a ULONG, so a longer block would have its length cut off.
    if (cbBlock > static_cast<size_t>(static_cast<ULONG>(-1))) return E_OUTOFMEMORY;
    BYTE* pBlock = new (std::nothrow) BYTE[cbBlock];
    if (pBlock == nullptr) return E_OUTOFMEMORY;
    tracks.WriteTrackTable(pBlock);
    m_pBlock = pBlock;
    m_cbBlock = cbBlock;
    m_mt.cbFormat = static_cast<ULONG>(cbBlock);
    m_mt.pbFormat = pBlock;
    return S_OK;
}

void COutputMediaType::FreeBlock() noexcept {
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_cbBlock = 0;
    m_mt.cbFormat = 0;
    m_mt.pbFormat = nullptr;
}
