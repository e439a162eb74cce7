// ISO base media boxes: parsing and writing box trees.
#include "mp4/isobox.h"

namespace {

// The payload of these types is nothing but child boxes. A type with fields of its own before its
// children, such as stsd, cannot simply be added: ParseBoxes would take those fields for a box
// header.
const uint32_t kContainers[] = {BoxType("moov"), BoxType("trak"), BoxType("mdia"), BoxType("minf"),
                                BoxType("stbl"), BoxType("mvex"), BoxType("moof"), BoxType("traf")};

// The size of the box that starts the bytes; *pcbHeader its header (8 or 16).
// 0 when the bytes are too few or the size is too small for the header.
uint64_t BoxSizeAt(const uint8_t* p, size_t cbLeft, size_t* pcbHeader) {
    if (cbLeft < 8) return 0;
    uint64_t size = ReadU32(p);
    *pcbHeader = 8;
    if (size == 1) {
        if (cbLeft < 16) return 0;
        size = ReadU64(p + 8);
        *pcbHeader = 16;
    } else if (size == 0) {
        size = cbLeft;  // to the end
    }
    return size < *pcbHeader ? 0 : size;
}

}  // namespace

// The pointer leads into children, so adding or removing boxes there can invalidate it.
IsoBox* IsoBox::Child(uint32_t childType) {
    for (IsoBox& child : children) {
        if (child.type == childType) return &child;
    }
    return nullptr;
}

const IsoBox* IsoBox::Child(uint32_t childType) const { return const_cast<IsoBox*>(this)->Child(childType); }

bool IsContainerBox(uint32_t type) {
    for (uint32_t container : kContainers) {
        if (container == type) return true;
    }
    return false;
}

// Recurses into containers, whose children must fill the payload exactly. Boxes are appended to
// *pBoxes, and those before a bad one stay there on failure; no bytes at all give no boxes and
// true.
bool ParseBoxes(const uint8_t* pBytes, size_t cb, std::vector<IsoBox>* pBoxes) {
    size_t at = 0;
    while (at < cb) {
        size_t cbHeader = 0;
        const uint64_t size = BoxSizeAt(pBytes + at, cb - at, &cbHeader);
        // Compared before the size is narrowed, so that the casts to size_t below lose nothing.
        if (size == 0 || size > cb - at) return false;
        IsoBox box;
        box.type = ReadU32(pBytes + at + 4);
        box.bContainer = IsContainerBox(box.type);
        const uint8_t* pPayload = pBytes + at + cbHeader;
        const size_t cbPayload = static_cast<size_t>(size) - cbHeader;
        if (box.bContainer) {
            if (!ParseBoxes(pPayload, cbPayload, &box.children)) return false;
        } else {
            box.payload.assign(pPayload, pPayload + cbPayload);
        }
        pBoxes->push_back(std::move(box));
        at += static_cast<size_t>(size);
    }
    return true;
}

// Writes the box with a size of 0 and patches it when the contents are in: a leaf with 4 payload
// bytes gets 12. The start is kept as an index because the vector may move as it grows. A box
// parsed from a 64-bit or open-ended size comes out with a 32-bit one if that fits, so its length
// can change.
void AppendBox(const IsoBox& box, std::vector<uint8_t>* pBytes) {
    const size_t start = pBytes->size();
    AppendU32(pBytes, 0);  // the size, once known
    AppendU32(pBytes, box.type);
    if (box.bContainer) {
        for (const IsoBox& child : box.children) AppendBox(child, pBytes);
    } else {
        pBytes->insert(pBytes->end(), box.payload.begin(), box.payload.end());
    }
    const uint64_t size = pBytes->size() - start;
    if (size <= UINT32_MAX) {
        WriteU32(pBytes->data() + start, static_cast<uint32_t>(size));
        return;
    }
    // A 64-bit size: size 1, the type, then the size of the box with 8 more bytes.
    std::vector<uint8_t> large;
    AppendU64(&large, size + 8);
    // Goes in after the type and shifts the whole payload 8 bytes on.
    pBytes->insert(pBytes->begin() + static_cast<std::ptrdiff_t>(start) + 8, large.begin(), large.end());
    WriteU32(pBytes->data() + start, 1);
}

IsoBox LeafBox(uint32_t type, std::vector<uint8_t> payload) {
    IsoBox box;
    box.type = type;
    box.payload = std::move(payload);
    return box;
}

// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit a
// signed int; 00 00 01 02 gives 258.
uint32_t ReadU32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint64_t ReadU64(const uint8_t* p) { return (static_cast<uint64_t>(ReadU32(p)) << 32) | ReadU32(p + 4); }

void AppendU32(std::vector<uint8_t>* pBytes, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    pBytes->insert(pBytes->end(), bytes, bytes + 4);
}

void AppendU64(std::vector<uint8_t>* pBytes, uint64_t value) {
    AppendU32(pBytes, static_cast<uint32_t>(value >> 32));
    AppendU32(pBytes, static_cast<uint32_t>(value));
}

// Overwrites four bytes that must exist already, unlike AppendU32, which adds them.
void WriteU32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}
