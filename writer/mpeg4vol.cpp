// Finding the MPEG-4 Visual configuration headers.
#include "writer/mpeg4vol.h"

namespace {

const size_t kNotFound = static_cast<size_t>(-1);

// The offset of the next start code prefix 00 00 01 at or after from with a code
// byte after it; kNotFound when there is none.
size_t NextStartCode(const BYTE* p, size_t cb, size_t from) {
    for (size_t i = from; i + 4 <= cb; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) return i;
    }
    return kNotFound;
}

bool IsLayerCode(BYTE code) { return code >= 0x20 && code <= 0x2F; }
// Codes that may lead up to the layer: visual object sequence, visual object,
// video object.
bool IsLeadCode(BYTE code) { return code == 0xB0 || code == 0xB5 || code <= 0x1F; }

}  // namespace

bool FindVideoObjectLayer(const BYTE* p, size_t cb, std::vector<BYTE>* pConfig) {
    if (!p) return false;
    size_t begin = kNotFound;
    for (size_t at = NextStartCode(p, cb, 0); at != kNotFound; at = NextStartCode(p, cb, at + 3)) {
        const BYTE code = p[at + 3];
        if (IsLayerCode(code)) {
            if (begin == kNotFound) begin = at;
            size_t end = NextStartCode(p, cb, at + 4);
            while (end != kNotFound && (p[end + 3] == 0xB2 || IsLayerCode(p[end + 3])))
                end = NextStartCode(p, cb, end + 4);
            if (end == kNotFound) end = cb;
            pConfig->assign(p + begin, p + end);
            return true;
        }
        if (IsLeadCode(code)) {
            if (begin == kNotFound) begin = at;
        } else {
            begin = kNotFound;  // another header or a picture: what led here is not the layer's
        }
    }
    return false;
}
