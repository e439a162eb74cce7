// ISO base media boxes in memory: a box tree that can be parsed from bytes and
// written back with its sizes recomputed, and the big-endian field helpers that
// the index rewrite uses. Only the containers the rewrite walks (moov, trak,
// mdia, minf, stbl, mvex, moof, traf) are split into children; every other box
// keeps its payload as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A four-character box type as a number ("moov" -> 0x6D6F6F76).
constexpr uint32_t BoxType(const char (&name)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8) | static_cast<uint8_t>(name[3]);
}

struct IsoBox {
    uint32_t type = 0;
    std::vector<uint8_t> payload;  // after the header; empty for a container
    std::vector<IsoBox> children;  // for a container only
    bool bContainer = false;

    // The first child of that type, or null.
    IsoBox* Child(uint32_t childType);
    const IsoBox* Child(uint32_t childType) const;
};

// True for the box types that ParseBoxes splits into children.
bool IsContainerBox(uint32_t type);

// Parses the boxes that fill bytes[0, cb) exactly; false when a size runs past
// the end or is too small for its header.
bool ParseBoxes(const uint8_t* pBytes, size_t cb, std::vector<IsoBox>* pBoxes);

// The box as bytes: a 32-bit size where it fits, a 64-bit one otherwise.
void AppendBox(const IsoBox& box, std::vector<uint8_t>* pBytes);

// A leaf box of type with the payload.
IsoBox LeafBox(uint32_t type, std::vector<uint8_t> payload);

// Big-endian fields.
uint32_t ReadU32(const uint8_t* p);
uint64_t ReadU64(const uint8_t* p);
void AppendU32(std::vector<uint8_t>* pBytes, uint32_t value);
void AppendU64(std::vector<uint8_t>* pBytes, uint64_t value);
void WriteU32(uint8_t* p, uint32_t value);
