// Parsing of the filter mapper's binary filter registration record.
#include "mapperfilterdata.h"

#include <cstring>

namespace {

// Turns the bytes of a registration record into a MapperFilterData. ParseMapperFilterData reads
// the header, then calls ReadPin once per declared pin, handing one running offset through the
// variable-length pin records. Reader does the bounds checks, so a short record or stray offset
// comes back as false through both, and the caller's output is assigned only after the last pin.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& bytes) : m_Bytes(bytes) {}

    bool Dword(size_t offset, DWORD* pValue) const {
        // Comparing the size first keeps the unsigned subtraction from wrapping. With 88 bytes,
        // offset 84 leaves 4 and passes, 85 leaves 3 and fails.
        if (offset > m_Bytes.size() || m_Bytes.size() - offset < 4) return false;
        const BYTE* p = &m_Bytes[offset];
        *pValue = static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
                  static_cast<DWORD>(p[3]) << 24;
        return true;
    }

    // The four signature characters: index digit, then the three-letter tag.
    bool Signature(size_t offset, size_t index, const char* tag) const {
        if (offset > m_Bytes.size() || m_Bytes.size() - offset < 4) return false;
        return m_Bytes[offset] == static_cast<BYTE>('0' + index) && std::memcmp(&m_Bytes[offset + 1], tag, 3) == 0;
    }

    bool Guid(DWORD offset, GUID* pGuid) const {
        if (offset > m_Bytes.size() || m_Bytes.size() - offset < sizeof(GUID)) return false;
        std::memcpy(pGuid, &m_Bytes[offset], sizeof(GUID));
        return true;
    }

private:
    // A reference, not a copy: the vector must outlive the Reader.
    const std::vector<BYTE>& m_Bytes;
};

const size_t kHeaderSize = 16;
const size_t kPinSize = 24;
const size_t kTypeSize = 16;

// Reads the pin at *pOffset with its types and medium offsets; advances *pOffset.
bool ReadPin(const Reader& reader, size_t index, size_t* pOffset, MapperPin* pPin) {
    size_t offset = *pOffset;
    DWORD cTypes = 0, dwCategory = 0;
    if (!reader.Signature(offset, index, "pi3") || !reader.Dword(offset + 4, &pPin->dwFlags) ||
        !reader.Dword(offset + 8, &pPin->cInstances) || !reader.Dword(offset + 12, &cTypes) ||
        !reader.Dword(offset + 16, &pPin->cMediums) || !reader.Dword(offset + 20, &dwCategory))
        return false;
    GUID category;
    // The GUID is read only to prove that its offset lies inside the record; 0 means no category.
    if (dwCategory != 0 && !reader.Guid(dwCategory, &category)) return false;
    pPin->bHasCategory = dwCategory != 0;
    offset += kPinSize;
    for (DWORD j = 0; j < cTypes; ++j, offset += kTypeSize) {
        DWORD dwMajor = 0, dwMinor = 0;
        MapperMediaType type;
        if (!reader.Signature(offset, j, "ty3") || !reader.Dword(offset + 8, &dwMajor) ||
            !reader.Dword(offset + 12, &dwMinor) || !reader.Guid(dwMajor, &type.major) ||
            !reader.Guid(dwMinor, &type.minor))
            return false;
        pPin->types.push_back(type);
    }
    // Medium offsets are not followed, but stepping over them (2 mediums, 8 bytes) puts the offset
    // at the next pin.
    for (DWORD k = 0; k < pPin->cMediums; ++k, offset += 4) {
        DWORD dwMedium = 0;
        if (!reader.Dword(offset, &dwMedium)) return false;
    }
    *pOffset = offset;
    return true;
}

}  // namespace

bool ParseMapperFilterData(const std::vector<BYTE>& bytes, MapperFilterData* pData) {
    Reader reader(bytes);
    MapperFilterData data;
    DWORD cPins = 0;
    if (!reader.Dword(0, &data.dwVersion) || !reader.Dword(4, &data.dwMerit) || !reader.Dword(8, &cPins)) return false;
    // The reads above cover 12 bytes; this also demands the reserved DWORD, so 12 to 15 bytes fail
    // even with no pins.
    if (bytes.size() < kHeaderSize) return false;
    size_t offset = kHeaderSize;
    for (DWORD i = 0; i < cPins; ++i) {
        MapperPin pin;
        if (!ReadPin(reader, i, &offset, &pin)) return false;
        data.pins.push_back(pin);
    }
    *pData = data;
    return true;
}
