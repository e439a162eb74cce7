// CBitReader: reads bits, most significant first, from a byte span that belongs
// to the caller, for the parsers of video headers. It never reads past the span:
// a read that would is refused and marks the reader failed, after which every
// read gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class CBitReader {
public:
    // cbBytes bytes at pBytes (not owned; they must stay valid while the reader
    // is used). A null pBytes is read as an empty span.
    CBitReader(const BYTE* pBytes, size_t cbBytes) noexcept
        : m_pBytes(pBytes), m_cBits(pBytes ? cbBytes * 8 : 0) {}

    // The next count bits (0 to 32) as an unsigned number; 0, and the reader
    // failed, when fewer are left.
    uint32_t Read(unsigned count) noexcept {
        if (m_bFailed || count > 32 || count > m_cBits - m_nBit) {
            m_bFailed = true;
            return 0;
        }
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++m_nBit)
            value = (value << 1) | ((m_pBytes[m_nBit / 8] >> (7 - m_nBit % 8)) & 1u);
        return value;
    }
    // Reads a flag bit.
    bool Flag() noexcept { return Read(1) != 0; }
    // Passes over count bits (any number).
    void Skip(size_t count) noexcept {
        if (m_bFailed || count > m_cBits - m_nBit) {
            m_bFailed = true;
            return;
        }
        m_nBit += count;
    }
    // True after a read past the end.
    bool Failed() const noexcept { return m_bFailed; }

private:
    const BYTE* m_pBytes;
    size_t m_cBits;
    size_t m_nBit = 0;
    bool m_bFailed = false;
};
