// Finding a stream's own MPEG-4 Visual configuration.
#include "source/mpeg4config.h"

namespace {

const BYTE kVopStartCode = 0xB6;

// The offset of the first start code 00 00 01 xx with first <= xx <= last at or
// after from; cbBytes when there is none.
size_t FindStartCode(const BYTE* pBytes, size_t cbBytes, BYTE first, BYTE last) {
    for (size_t i = 0; i + 3 < cbBytes; ++i) {
        if (pBytes[i] == 0 && pBytes[i + 1] == 0 && pBytes[i + 2] == 1 && pBytes[i + 3] >= first &&
            pBytes[i + 3] <= last)
            return i;
    }
    return cbBytes;
}

}  // namespace

bool HoldsVideoObjectLayer(const BYTE* pBytes, size_t cbBytes) {
    return pBytes && FindStartCode(pBytes, cbBytes, 0x20, 0x2F) < cbBytes;
}

std::vector<BYTE> OwnMpeg4Configuration(const std::vector<BYTE>& extradata, const BYTE* pFrame, size_t cbFrame) {
    if (HoldsVideoObjectLayer(extradata.data(), extradata.size())) return extradata;
    if (!pFrame) return {};
    const size_t cbHeaders = FindStartCode(pFrame, cbFrame, kVopStartCode, kVopStartCode);
    if (!HoldsVideoObjectLayer(pFrame, cbHeaders)) return {};
    return std::vector<BYTE>(pFrame, pFrame + cbHeaders);
}
