// Copying, serialising and parsing a filter's registration data.
//
// Serialised form, all integers 32-bit little-endian, a GUID as its 16 bytes in
// memory order (Data1, Data2, Data3 little-endian, then Data4), a string as a count of
// characters followed by each character as a 32-bit code:
//   format tag 'HFD1', version, merit, pin count, then per pin:
//   flags (1 rendered, 2 output, 4 zero, 8 many), instances, name, connects-to
//   filter, connects-to pin, pin category, type count, types (major, minor),
//   medium count, mediums (medium, dw1, dw2).
#include "host/filterdata.h"

namespace {

// Moves filter registration data between DirectShow's REGFILTER2, the host's own HostFilterData
// and a string of hex digits. FilterDataFromRegFilter2 copies either structure version,
// EncodeFilterData writes the fields as bytes and spells them out, and DecodeFilterData reverses
// that. The bytes carry no field names, so WritePin and ReadPin must handle the same fields in the
// same order. Both functions that fill a HostFilterData work on a local one and assign the output
// only on success.
const DWORD kFormatTag = 0x31444648;  // "HFD1"
// These values are part of the stored form, apart from the REG_PINFLAG bits; an output pin that
// allows many instances is stored as 2 + 8 = 10.
const DWORD kFlagRendered = 1, kFlagOutput = 2, kFlagZero = 4, kFlagMany = 8;

// A missing GUID and an explicit GUID_NULL become the same value and cannot be told apart later.
GUID GuidOrNull(const GUID* pGuid) { return pGuid ? *pGuid : GUID_NULL; }

HRESULT CopyTypes(UINT nTypes, const REGPINTYPES* pTypes, HostFilterPin* pPin) {
    // A null list is accepted as long as its count is zero.
    if (nTypes && !pTypes) return E_POINTER;
    for (UINT i = 0; i < nTypes; ++i)
        pPin->mediaTypes.push_back({GuidOrNull(pTypes[i].clsMajorType), GuidOrNull(pTypes[i].clsMinorType)});
    return S_OK;
}

// This structure version has no instance count, pin category or mediums, so those keep the
// defaults of HostFilterPin.
HRESULT CopyPinVersion1(const REGFILTERPINS& src, HostFilterPin* pPin) {
    pPin->name = src.strName ? src.strName : L"";
    pPin->bRendered = src.bRendered != FALSE;
    pPin->bOutput = src.bOutput != FALSE;
    pPin->bZero = src.bZero != FALSE;
    pPin->bMany = src.bMany != FALSE;
    pPin->clsConnectsToFilter = GuidOrNull(src.clsConnectsToFilter);
    pPin->connectsToPin = src.strConnectsToPin ? src.strConnectsToPin : L"";
    return CopyTypes(src.nMediaTypes, src.lpMediaType, pPin);
}

// Here the name and the connects-to fields are the ones without a source, and they keep their
// defaults.
HRESULT CopyPinVersion2(const REGFILTERPINS2& src, HostFilterPin* pPin) {
    pPin->bRendered = (src.dwFlags & REG_PINFLAG_B_RENDERER) != 0;
    pPin->bOutput = (src.dwFlags & REG_PINFLAG_B_OUTPUT) != 0;
    pPin->bZero = (src.dwFlags & REG_PINFLAG_B_ZERO) != 0;
    pPin->bMany = (src.dwFlags & REG_PINFLAG_B_MANY) != 0;
    pPin->cInstances = src.cInstances;
    pPin->clsPinCategory = GuidOrNull(src.clsPinCategory);
    if (src.nMediums && !src.lpMedium) return E_POINTER;
    for (UINT i = 0; i < src.nMediums; ++i)
        pPin->mediums.push_back({src.lpMedium[i].clsMedium, src.lpMedium[i].dw1, src.lpMedium[i].dw2});
    return CopyTypes(src.nMediaTypes, src.lpMediaType, pPin);
}

// Collects the serialised bytes. Integers are split by shifts, lowest byte first, so 0x31444648
// becomes 48 46 44 31 whatever the machine's byte order; a GUID is copied as it lies in memory.
class CByteWriter {
public:
    void Dword(DWORD value) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    void Guid(const GUID& guid) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&guid);
        m_bytes.insert(m_bytes.end(), p, p + sizeof(GUID));
    }
    void String(const std::wstring& text) {
        // The count is in characters and no terminator is written: a two-character string takes 4
        // + 2 * 4 = 12 bytes.
        Dword(static_cast<DWORD>(text.size()));
        for (WCHAR ch : text) Dword(static_cast<DWORD>(ch));
    }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Reads from a byte vector; every read fails once the data runs out.
class CByteReader {
public:
    explicit CByteReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
    bool Dword(DWORD* pValue) {
        // m_nPos moves only after a check like this one, so it cannot pass the size and the
        // unsigned subtraction cannot wrap.
        if (m_bytes.size() - m_nPos < 4) return false;
        *pValue = 0;
        for (int i = 0; i < 4; ++i) *pValue |= static_cast<DWORD>(m_bytes[m_nPos + i]) << (8 * i);
        m_nPos += 4;
        return true;
    }
    bool Guid(GUID* pGuid) {
        if (m_bytes.size() - m_nPos < sizeof(GUID)) return false;
        std::memcpy(pGuid, &m_bytes[m_nPos], sizeof(GUID));
        m_nPos += sizeof(GUID);
        return true;
    }
    bool String(std::wstring* pText) {
        DWORD count = 0;
        // The whole length is checked before the loop, so the reads inside cannot fail, and an
        // oversized count is refused before any text is stored.
        if (!Dword(&count) || !Fits(count, 4)) return false;
        pText->clear();
        for (DWORD i = 0; i < count; ++i) {
            DWORD ch = 0;
            Dword(&ch);
            pText->push_back(static_cast<WCHAR>(ch));
        }
        return true;
    }
    // True when count items of cbItem bytes each can still be read.
    bool Fits(DWORD count, size_t cbItem) const { return count <= (m_bytes.size() - m_nPos) / cbItem; }
    bool AtEnd() const { return m_nPos == m_bytes.size(); }

private:
    // A reference, not a copy: the vector must outlive the reader and stay unchanged while it is
    // in use.
    const std::vector<BYTE>& m_bytes;
    size_t m_nPos = 0;
};

void WritePin(const HostFilterPin& pin, CByteWriter* pOut) {
    DWORD flags = (pin.bRendered ? kFlagRendered : 0) | (pin.bOutput ? kFlagOutput : 0) |
                  (pin.bZero ? kFlagZero : 0) | (pin.bMany ? kFlagMany : 0);
    pOut->Dword(flags);
    pOut->Dword(pin.cInstances);
    pOut->String(pin.name);
    pOut->Guid(pin.clsConnectsToFilter);
    pOut->String(pin.connectsToPin);
    pOut->Guid(pin.clsPinCategory);
    pOut->Dword(static_cast<DWORD>(pin.mediaTypes.size()));
    for (const HostPinType& type : pin.mediaTypes) {
        pOut->Guid(type.majorType);
        pOut->Guid(type.minorType);
    }
    pOut->Dword(static_cast<DWORD>(pin.mediums.size()));
    for (const HostPinMedium& medium : pin.mediums) {
        pOut->Guid(medium.clsMedium);
        pOut->Dword(medium.dw1);
        pOut->Dword(medium.dw2);
    }
}

// On false the pin may be partly filled, so the caller has to discard it.
bool ReadPin(CByteReader* pIn, HostFilterPin* pPin) {
    DWORD flags = 0, count = 0;
    if (!pIn->Dword(&flags) || !pIn->Dword(&pPin->cInstances) || !pIn->String(&pPin->name)) return false;
    if (!pIn->Guid(&pPin->clsConnectsToFilter) || !pIn->String(&pPin->connectsToPin)) return false;
    // A type takes 32 bytes, so with 70 bytes left a count of 2 passes and 3 fails. Checking
    // before the resize keeps a damaged count from claiming memory, and lets the loop ignore the
    // read results.
    if (!pIn->Guid(&pPin->clsPinCategory) || !pIn->Dword(&count) || !pIn->Fits(count, 2 * sizeof(GUID))) return false;
    pPin->bRendered = (flags & kFlagRendered) != 0;
    pPin->bOutput = (flags & kFlagOutput) != 0;
    pPin->bZero = (flags & kFlagZero) != 0;
    pPin->bMany = (flags & kFlagMany) != 0;
    pPin->mediaTypes.resize(count);
    for (HostPinType& type : pPin->mediaTypes) {
        pIn->Guid(&type.majorType);
        pIn->Guid(&type.minorType);
    }
    // The same check for mediums, at 16 + 8 = 24 bytes each.
    if (!pIn->Dword(&count) || !pIn->Fits(count, sizeof(GUID) + 8)) return false;
    pPin->mediums.resize(count);
    for (HostPinMedium& medium : pPin->mediums) {
        pIn->Guid(&medium.clsMedium);
        pIn->Dword(&medium.dw1);
        pIn->Dword(&medium.dw2);
    }
    return true;
}

int HexDigit(WCHAR ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    return -1;
}

// Appends to pBytes as it goes, so a bad digit leaves the earlier bytes there. Empty text succeeds
// with no bytes; DecodeFilterData then fails on the tag.
bool FromHex(const std::wstring& text, std::vector<BYTE>* pBytes) {
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The high digit comes first: "4A" gives 4 * 16 + 10 = 74.
        pBytes->push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

HRESULT FilterDataFromRegFilter2(const REGFILTER2& rf2, HostFilterData* pData) {
    if (!pData) return E_POINTER;
    if (rf2.dwVersion != 1 && rf2.dwVersion != 2) return E_INVALIDARG;
    HostFilterData data;
    data.dwVersion = rf2.dwVersion;
    data.dwMerit = rf2.dwMerit;
    // The version decides which count and which pin array of the structure are meant, so the two
    // must be chosen together.
    ULONG cPins = rf2.dwVersion == 1 ? rf2.cPins : rf2.cPins2;
    if (cPins && (rf2.dwVersion == 1 ? rf2.rgPins == nullptr : rf2.rgPins2 == nullptr)) return E_POINTER;
    data.pins.resize(cPins);
    for (ULONG i = 0; i < cPins; ++i) {
        HRESULT hr = rf2.dwVersion == 1 ? CopyPinVersion1(rf2.rgPins[i], &data.pins[i])
                                        : CopyPinVersion2(rf2.rgPins2[i], &data.pins[i]);
        // One bad pin rejects the whole filter, and *pData keeps its old contents.
        if (FAILED(hr)) return hr;
    }
    *pData = data;
    return S_OK;
}

std::wstring EncodeFilterData(const HostFilterData& data) {
    CByteWriter out;
    out.Dword(kFormatTag);
    out.Dword(data.dwVersion);
    out.Dword(data.dwMerit);
    // Ends a 16-byte header, so data without pins encodes to 32 digits.
    out.Dword(static_cast<DWORD>(data.pins.size()));
    for (const HostFilterPin& pin : data.pins) WritePin(pin, &out);
    static const WCHAR kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (BYTE b : out.Bytes()) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

bool DecodeFilterData(const std::wstring& text, HostFilterData* pData) {
    std::vector<BYTE> bytes;
    if (!pData || !FromHex(text, &bytes)) return false;
    CByteReader in(bytes);
    HostFilterData data;
    DWORD tag = 0, cPins = 0;
    // Because of the byte order, accepted text begins with the digits 48464431.
    if (!in.Dword(&tag) || tag != kFormatTag) return false;
    if (!in.Dword(&data.dwVersion) || !in.Dword(&data.dwMerit) || !in.Dword(&cPins)) return false;
    // cPins is not checked beforehand. The vector grows one pin at a time and each pin uses at
    // least 56 bytes, so a count that is too large ends at the first ReadPin that runs out of
    // data.
    for (DWORD i = 0; i < cPins; ++i) {
        HostFilterPin pin;
        if (!ReadPin(&in, &pin)) return false;
        data.pins.push_back(pin);
    }
    // Bytes left over after the last pin make the text invalid, so the counts must account for all
    // of it.
    if (!in.AtEnd()) return false;
    *pData = data;
    return true;
}
