// Media types with format blocks built byte by byte, for the input tests. A
// TestMediaType owns its block (exactly cbFormat bytes on the heap, so a read past
// the end is caught by AddressSanitizer) and hands out an AM_MEDIA_TYPE over it.
#pragma once

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "testcasename.h"

class TestMediaType {
public:
    TestMediaType(REFGUID major, REFGUID sub, REFGUID format, std::vector<BYTE> block = {})
        : m_Block(std::move(block)) {
        m_Block.shrink_to_fit();  // exactly cbFormat bytes, so over-reads show
        std::memset(&m_mt, 0, sizeof(m_mt));
        m_mt.majortype = major;
        m_mt.subtype = sub;
        m_mt.formattype = format;
        Sync();
    }
    TestMediaType(const TestMediaType& other)
        : m_mt(other.m_mt), m_Block(other.m_Block), m_bNoPointer(other.m_bNoPointer) {
        m_Block.shrink_to_fit();
        Sync();
    }

    // The type, valid while this object lives and its block is unchanged.
    const AM_MEDIA_TYPE* Get() const { return &m_mt; }
    // Sets the block's length as cbFormat reports it (not beyond the bytes held).
    void SetCbFormat(ULONG cb) { m_mt.cbFormat = cb; }
    // Leaves cbFormat as it is but sets pbFormat to null.
    void DropBlockPointer() {
        m_bNoPointer = true;
        Sync();
    }

private:
    void Sync() {
        m_mt.cbFormat = ULONG(m_Block.size());
        m_mt.pbFormat = m_Block.empty() || m_bNoPointer ? nullptr : m_Block.data();
    }

    AM_MEDIA_TYPE m_mt;
    std::vector<BYTE> m_Block;
    bool m_bNoPointer = false;
};

// Little-endian stores into a block under construction.
inline void PutLe16(std::vector<BYTE>& b, size_t offset, uint32_t v) {
    b[offset] = BYTE(v);
    b[offset + 1] = BYTE(v >> 8);
}
inline void PutLe32(std::vector<BYTE>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = BYTE(v >> (8 * i));
}
inline void PutLe64(std::vector<BYTE>& b, size_t offset, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[offset + i] = BYTE(v >> (8 * i));
}

// A WAVEFORMATEX block of size bytes (at least 18): the given channel count and
// sample rate, format tag 0x50, 4000 bytes per second, block align 1, 16 bits,
// cbSize 0xEEEE (which the analysis must not use).
inline std::vector<BYTE> WaveBlock(size_t size, WORD channels, DWORD rate) {
    std::vector<BYTE> b(size, 0);
    PutLe16(b, 0, 0x0050);   // wFormatTag
    PutLe16(b, 2, channels); // nChannels
    PutLe32(b, 4, rate);     // nSamplesPerSec
    PutLe32(b, 8, 4000);     // nAvgBytesPerSec
    PutLe16(b, 12, 1);       // nBlockAlign
    PutLe16(b, 14, 16);      // wBitsPerSample
    PutLe16(b, 16, 0xEEEE);  // cbSize
    return b;
}

// A 40-byte MPEG1WAVEFORMAT block with the given layer and flags.
inline std::vector<BYTE> Mpeg1WaveBlock(WORD channels, DWORD rate, WORD headLayer, WORD headFlags) {
    std::vector<BYTE> b = WaveBlock(40, channels, rate);
    PutLe16(b, 18, headLayer);  // fwHeadLayer
    PutLe32(b, 20, 128000);     // dwHeadBitrate
    PutLe16(b, 30, headFlags);  // fwHeadFlags
    return b;
}

// A VIDEOINFOHEADER block of size bytes (at least 88) for a width x height picture
// with the given average frame duration. Every field the analysis does not keep is
// filled with a marker so that a copy of it would show.
inline std::vector<BYTE> VideoInfoBlock(size_t size, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame) {
    std::vector<BYTE> b(size, 0);
    PutLe32(b, 0, 7);                  // rcSource.left (not kept)
    PutLe32(b, 8, uint32_t(width));    // rcSource.right
    PutLe32(b, 12, uint32_t(height));  // rcSource.bottom
    PutLe32(b, 16, 7);                 // rcTarget.left (not kept)
    PutLe32(b, 24, uint32_t(width));   // rcTarget.right
    PutLe32(b, 28, uint32_t(height));  // rcTarget.bottom
    PutLe32(b, 32, 1000000);           // dwBitRate (not kept)
    PutLe64(b, 40, uint64_t(avgTimePerFrame));  // AvgTimePerFrame
    PutLe32(b, 48, 99);                // biSize (the record says 40)
    PutLe32(b, 52, uint32_t(width));   // biWidth
    PutLe32(b, 56, uint32_t(height));  // biHeight
    PutLe16(b, 60, 1);                 // biPlanes
    PutLe16(b, 62, 24);                // biBitCount (not kept)
    PutLe32(b, 64, 0x44495658);        // biCompression "XVID"
    PutLe32(b, 68, 12345);             // biSizeImage (not kept)
    return b;
}

// A MUXVIDEOINFOHEADER block of size bytes (at least 104) with the given frame rate.
inline std::vector<BYTE> MuxVideoInfoBlock(size_t size, LONG width, LONG height, DWORD frameRate) {
    std::vector<BYTE> b = VideoInfoBlock(size, width, height, 400000);
    PutLe32(b, 88, frameRate);  // dwFrameRate
    PutLe32(b, 92, 0xDDDDDDDD); // reserved (not kept)
    return b;
}
