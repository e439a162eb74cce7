// GUID text, numbered names and string conversion without locale dependence.
#include "strings.h"

namespace {
// Converts GUIDs to and from registry text, builds numbered names and translates between UTF-8 and
// wide text, using plain arithmetic on character codes. The two GUID functions share the hex
// helpers here and agree on one fixed 38-character layout. The wide conversions test
// sizeof(WCHAR), so the same code handles surrogate pairs where a wide character has 2 bytes and
// whole code points where it has 4.
const char kHex[] = "0123456789ABCDEF";

// Writes the highest digit first, with leading zeros: 0x2B with 4 digits shifts by 12, 8, 4 and 0
// and gives 002B.
void AppendHex(std::wstring* out, unsigned long long value, int digits) {
    for (int i = digits - 1; i >= 0; --i) out->push_back(static_cast<WCHAR>(kHex[(value >> (4 * i)) & 0xF]));
}

int HexValue(WCHAR c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The caller must ensure that pos + digits lies within the text; *pValue is written only on
// success.
bool ParseHex(const std::wstring& text, size_t pos, int digits, unsigned long long* pValue) {
    unsigned long long v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = HexValue(text[pos + i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    *pValue = v;
    return true;
}
}  // namespace

std::wstring GuidToString(REFGUID g) {
    std::wstring s = L"{";
    AppendHex(&s, g.Data1, 8);
    s += L'-';
    AppendHex(&s, g.Data2, 4);
    s += L'-';
    AppendHex(&s, g.Data3, 4);
    s += L'-';
    for (int i = 0; i < 8; ++i) {
        // The dash after the first two bytes of Data4 makes the fourth group 4 digits and the last
        // one 12.
        if (i == 2) s += L'-';
        AppendHex(&s, g.Data4[i], 2);
    }
    s += L'}';
    return s;
}

bool StringToGuid(const std::wstring& t, GUID* pGuid) {
    // The length is tested first, which keeps every index used here and below in range.
    if (t.size() != 38 || t[0] != L'{' || t[37] != L'}' || t[9] != L'-' || t[14] != L'-' || t[19] != L'-' ||
        t[24] != L'-')
        return false;
    unsigned long long v;
    // Parsed into a local so that a bad digit late in the text leaves *pGuid untouched.
    GUID g;
    if (!ParseHex(t, 1, 8, &v)) return false;
    g.Data1 = static_cast<DWORD>(v);
    if (!ParseHex(t, 10, 4, &v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ParseHex(t, 15, 4, &v)) return false;
    g.Data3 = static_cast<WORD>(v);
    // The step from 22 to 25 skips the dash at position 24.
    static const size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ParseHex(t, kBytePos[i], 2, &v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *pGuid = g;
    return true;
}

std::wstring FormatNumberedName(const WCHAR* prefix, long number) {
    std::wstring s = prefix;
    // Negating in unsigned arithmetic also works for the smallest long, whose magnitude a long
    // cannot hold.
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    std::wstring digits;
    // The body runs at least once, so 0 gives the digit 0 and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<WCHAR>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (number < 0) s += L'-';
    return s + digits;
}

void CopyWideString(WCHAR* dst, size_t cch, const WCHAR* src) {
    if (cch == 0) return;
    size_t i = 0;
    // Stopping at i + 1 < cch reserves the terminator's place: with cch 4, Input becomes Inp. A
    // null src gives an empty string.
    for (; src && src[i] && i + 1 < cch; ++i) dst[i] = src[i];
    dst[i] = 0;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned long c = static_cast<unsigned long>(text[i]);
        if (sizeof(WCHAR) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            unsigned long lo = static_cast<unsigned long>(text[i + 1]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, 0xE9 becomes the bytes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring Widen(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned long c;
        int extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { c = 0xFFFD; extra = 0; }
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            // The break leaves i on the offending byte, which is then decoded afresh: E2 41 gives
            // U+FFFD followed by A.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) { c = 0xFFFD; break; }
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (sizeof(WCHAR) == 2 && c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<WCHAR>(0xD800 + (c >> 10));
            out += static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<WCHAR>(c);
        }
    }
    return out;
}
