// Byte-stream H.264 to the MP4 form: NAL unit lengths and the avcC record.
#include "source/avcconfig.h"

#include <cstdint>

namespace {

// Turns byte-stream H.264 into the two forms MP4 needs. Both conversions first cut the bytes at
// their start codes into spans that point into the caller's buffer, so payload is copied only when
// the output is written. One conversion writes each span after its length; the other sorts the
// parameter sets by NAL type and builds the avcC record, taking chroma format and bit depths from
// the first sequence parameter set through a bit reader. No state outlives a call.
const BYTE kNalSps = 7;
const BYTE kNalPps = 8;
const BYTE kNalSpsExtension = 13;
const size_t kMaxSps = 32;
const size_t kMaxPps = 256;

// The first 00 00 01 at or after from; end when there is none. A zero before it
// (a 4-byte start code) is taken as part of it.
size_t FindStartCode(const BYTE* p, size_t from, size_t end) {
    size_t i = from;
    for (; i + 2 < end; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) break;
    }
    if (i + 2 >= end) return end;
    // The look back stops at from, so a byte the caller has already passed is not taken. In 00 00
    // 00 01 read from 0 the match is at i = 1 and the result is 0.
    return i > from && p[i - 1] == 0 ? i - 1 : i;
}

struct NalUnit {
    const BYTE* pData;
    size_t cbData;
};

std::vector<NalUnit> SplitNalUnits(const BYTE* p, size_t cb) {
    std::vector<NalUnit> units;
    size_t start = FindStartCode(p, 0, cb);
    for (;;) {
        // Past the zeros and the 01 of the start code.
        while (start < cb && p[start++] == 0) {
        }
        // A start code that ends the data opens no unit.
        if (start >= cb) break;
        const size_t end = FindStartCode(p, start, cb);
        units.push_back({p + start, end - start});
        // The next round begins on the start code just found and skips its zeros and 01. Two codes
        // back to back give a unit of 0 bytes.
        start = end;
    }
    return units;
}

// Writes the low cb bytes of value, highest first: 0x0123 with cb 2 gives 01 23.
void PutBigEndian(std::vector<BYTE>* pOut, uint32_t value, int cb) {
    for (int shift = 8 * (cb - 1); shift >= 0; shift -= 8) pOut->push_back(static_cast<BYTE>(value >> shift));
}

// Reads the bits of a NAL unit's payload, emulation prevention bytes removed.
class CRbspReader {
public:
    CRbspReader(const BYTE* p, size_t cb) {
        for (size_t i = 0; i < cb; ++i) {
            // A 3 after two zeros was put in by the encoder and is not payload: 00 00 03 01 is
            // kept as 00 00 01. The zero count starts again after it.
            if (p[i] == 3 && m_Zeros >= 2) {
                m_Zeros = 0;
                continue;
            }
            m_Zeros = p[i] == 0 ? m_Zeros + 1 : 0;
            m_Bytes.push_back(p[i]);
        }
    }
    // Reads past the end give zero bits, as libavcodec's reader does.
    uint32_t Bit() {
        const size_t byte = m_nBit >> 3;
        const uint32_t bit = byte < m_Bytes.size() ? (m_Bytes[byte] >> (7 - (m_nBit & 7))) & 1 : 0;
        ++m_nBit;
        return bit;
    }
    uint32_t Bits(int n) {
        uint32_t value = 0;
        while (n-- > 0) value = value << 1 | Bit();
        return value;
    }
    // Unsigned Exp-Golomb: n zeros, a 1, then n more bits. For 00101, zeros is 2 and the result is
    // 3 + 1 = 4. The limit of 32 ends the loop on data that has run out, where Bit gives zeros for
    // ever.
    uint32_t Ue() {
        int zeros = 0;
        while (Bit() == 0 && zeros < 32) ++zeros;
        return zeros >= 32 ? 0 : ((1u << zeros) - 1) + Bits(zeros);
    }

private:
    std::vector<BYTE> m_Bytes;
    size_t m_nBit = 0;
    int m_Zeros = 0;
};

bool HasChromaFormat(uint32_t profile) {
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: return true;
    default: return false;
    }
}

// The defaults, 4:2:0 with 8 bits, stand for profiles whose parameter set does not carry these
// fields.
struct ChromaFormat {
    uint32_t idc = 1;
    uint32_t lumaDepth = 8;
    uint32_t chromaDepth = 8;
};

// The chroma format and bit depths of a sequence parameter set (its bytes after
// the NAL header).
ChromaFormat ChromaFormatOf(const BYTE* p, size_t cb) {
    CRbspReader reader(p, cb);
    ChromaFormat format;
    const uint32_t profile = reader.Bits(8);
    reader.Bits(16);  // constraint flags, reserved bits, level
    reader.Ue();      // seq_parameter_set_id
    if (!HasChromaFormat(profile)) return format;
    format.idc = reader.Ue();
    if (format.idc == 3) reader.Bit();  // separate_colour_plane_flag
    format.lumaDepth = reader.Ue() + 8;
    format.chromaDepth = reader.Ue() + 8;
    return format;
}

}  // namespace

bool IsAnnexB(const BYTE* pBytes, size_t cbBytes) {
    if (!pBytes) return false;
    if (cbBytes >= 3 && pBytes[0] == 0 && pBytes[1] == 0 && pBytes[2] == 1) return true;
    return cbBytes >= 4 && pBytes[0] == 0 && pBytes[1] == 0 && pBytes[2] == 0 && pBytes[3] == 1;
}

std::vector<BYTE> AnnexBToLengthPrefixed(const BYTE* pBytes, size_t cbBytes) {
    std::vector<BYTE> out;
    if (!pBytes) return out;
    for (const NalUnit& unit : SplitNalUnits(pBytes, cbBytes)) {
        PutBigEndian(&out, static_cast<uint32_t>(unit.cbData), 4);
        out.insert(out.end(), unit.pData, unit.pData + unit.cbData);
    }
    return out;
}

std::vector<BYTE> AvcConfigurationOf(const BYTE* pBytes, size_t cbBytes) {
    if (!IsAnnexB(pBytes, cbBytes)) return {};
    std::vector<NalUnit> sps, pps, extensions;
    for (const NalUnit& unit : SplitNalUnits(pBytes, cbBytes)) {
        if (unit.cbData == 0) continue;  // start codes back to back
        const BYTE type = unit.pData[0] & 0x1F;
        std::vector<NalUnit>* pList =
            type == kNalSps ? &sps : type == kNalPps ? &pps : type == kNalSpsExtension ? &extensions : nullptr;
        if (!pList) continue;
        // The record stores each set's length in two bytes.
        if (unit.cbData > UINT16_MAX) return {};
        pList->push_back(unit);
    }
    // Bytes 1 to 3 of the first set are copied below, so it needs at least 4. The count limits
    // follow from the record: five bits for sequence sets (31 at most), one byte for the others
    // (255).
    if (sps.empty() || pps.empty() || sps[0].cbData < 4 || sps.size() >= kMaxSps || pps.size() >= kMaxPps ||
        extensions.size() >= 256)
        return {};
    // The low two bits of 0xFF hold the length size less one, 3, which matches the 4-byte lengths
    // AnnexBToLengthPrefixed writes. One sequence set makes the last byte 0xE1.
    std::vector<BYTE> record = {1, sps[0].pData[1], sps[0].pData[2], sps[0].pData[3], 0xFF,
                                static_cast<BYTE>(0xE0 | sps.size())};
    for (const NalUnit& unit : sps) {
        PutBigEndian(&record, static_cast<uint32_t>(unit.cbData), 2);
        record.insert(record.end(), unit.pData, unit.pData + unit.cbData);
    }
    record.push_back(static_cast<BYTE>(pps.size()));
    for (const NalUnit& unit : pps) {
        PutBigEndian(&record, static_cast<uint32_t>(unit.cbData), 2);
        record.insert(record.end(), unit.pData, unit.pData + unit.cbData);
    }
    const BYTE profile = sps[0].pData[1];
    if (profile != 66 && profile != 77 && profile != 88) {
        // The NAL header byte is passed over, so the reader starts at the profile.
        const ChromaFormat chroma = ChromaFormatOf(sps[0].pData + 1, sps[0].cbData - 1);
        // The upper bits are reserved ones: 4:2:0 gives 0xFD, and a depth of 10 gives 0xF8 | 2 =
        // 0xFA.
        record.push_back(static_cast<BYTE>(0xFC | chroma.idc));
        record.push_back(static_cast<BYTE>(0xF8 | (chroma.lumaDepth - 8)));
        record.push_back(static_cast<BYTE>(0xF8 | (chroma.chromaDepth - 8)));
        record.push_back(static_cast<BYTE>(extensions.size()));
        for (const NalUnit& unit : extensions) {
            PutBigEndian(&record, static_cast<uint32_t>(unit.cbData), 2);
            record.insert(record.end(), unit.pData, unit.pData + unit.cbData);
        }
    }
    return record;
}
