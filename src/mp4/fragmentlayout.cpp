// Reading the sample positions of a fragmented MP4 from its movie fragments.
#include "mp4/fragmentlayout.h"

#include "mp4/isobox.h"

namespace {

// tfhd and trun flags (ISO base media file format).
const uint32_t kTfhdBaseDataOffset = 0x1;
const uint32_t kTfhdDescriptionIndex = 0x2;
const uint32_t kTfhdDefaultDuration = 0x8;
const uint32_t kTfhdDefaultSize = 0x10;
const uint32_t kTfhdDefaultFlags = 0x20;
const uint32_t kTfhdBaseIsMoof = 0x20000;
const uint32_t kTrunDataOffset = 0x1;
const uint32_t kTrunFirstFlags = 0x4;
// From here on the flags stand for a field repeated in every sample's entry; the two above stand
// for one that occurs once, ahead of the entries.
const uint32_t kTrunDuration = 0x100;
const uint32_t kTrunSize = 0x200;
const uint32_t kTrunFlags = 0x400;
const uint32_t kTrunOffset = 0x800;
// A moov or moof larger than this is taken as damage, not read into memory.
const int64_t kLargestIndexBox = 256 * 1024 * 1024;

// Reads the bytes of a top-level box (after its header) into *pBytes.
bool ReadBoxPayload(AVIOContext* pInput, const FileBox& box, std::vector<uint8_t>* pBytes) {
    // The limit also keeps the size within an int, which avio_read takes below.
    if (box.size > kLargestIndexBox) return false;
    // The read starts at the header and includes it, so that ParseBoxes finds one complete box in
    // the bytes.
    if (avio_seek(pInput, box.offset, SEEK_SET) < 0) return false;
    pBytes->resize(static_cast<size_t>(box.size));
    return avio_read(pInput, pBytes->data(), static_cast<int>(box.size)) == static_cast<int>(box.size);
}

// A box's fields read in turn; bOk turns false when one runs past its end.
struct FieldReader {
    // A reference, so the payload must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool bOk = true;
    uint32_t U32() {
        // A failed read leaves the position where it is, so later reads fail too and yield 0; a
        // caller can read a whole run of fields and test bOk once.
        if (at + 4 > bytes.size()) {
            bOk = false;
            return 0;
        }
        at += 4;
        return ReadU32(bytes.data() + at - 4);
    }
    uint64_t U64() {
        // A statement of its own, because the operands of | have no fixed order of evaluation and
        // the high half must be read first.
        const uint64_t high = U32();
        return (high << 32) | U32();
    }
};

// Per track id, the default sample size of the movie's trex boxes.
std::map<uint32_t, uint32_t> DefaultSizes(const std::vector<IsoBox>& moov) {
    std::map<uint32_t, uint32_t> sizes;
    const IsoBox* pMvex = moov.empty() ? nullptr : moov[0].Child(BoxType("mvex"));
    if (!pMvex) return sizes;
    for (const IsoBox& trex : pMvex->children) {
        if (trex.type != BoxType("trex")) continue;
        FieldReader in{trex.payload};
        in.U32();  // version and flags
        const uint32_t trackId = in.U32();
        in.U32();  // sample description index
        in.U32();  // duration
        const uint32_t size = in.U32();
        if (in.bOk) sizes[trackId] = size;
    }
    return sizes;
}

// The samples of one track fragment; *pDataEnd is where its data ends (the base
// of the next track fragment that names none).
bool ReadTrackFragment(const IsoBox& traf, int64_t moofOffset, const std::map<uint32_t, uint32_t>& defaults,
                       int64_t* pDataEnd, FragmentLayout* pLayout) {
    const IsoBox* pTfhd = traf.Child(BoxType("tfhd"));
    if (!pTfhd) return false;
    FieldReader head{pTfhd->payload};
    const uint32_t tfhdFlags = head.U32() & 0xFFFFFF;
    const uint32_t trackId = head.U32();
    int64_t base = *pDataEnd;
    if (tfhdFlags & kTfhdBaseDataOffset) base = static_cast<int64_t>(head.U64());
    else if (tfhdFlags & kTfhdBaseIsMoof) base = moofOffset;
    // The optional fields lie in this fixed order, so even those not needed here are read, to
    // reach the default size after them.
    if (tfhdFlags & kTfhdDescriptionIndex) head.U32();
    if (tfhdFlags & kTfhdDefaultDuration) head.U32();
    const auto found = defaults.find(trackId);
    uint32_t defaultSize = found == defaults.end() ? 0 : found->second;
    if (tfhdFlags & kTfhdDefaultSize) defaultSize = head.U32();
    if (tfhdFlags & kTfhdDefaultFlags) head.U32();
    if (!head.bOk) return false;
    std::vector<SampleSpan>& samples = pLayout->samples[trackId];
    // A run with a data offset starts at that distance from the base; one without goes on where
    // the previous run ended. With the moof at 1000 as base, an offset of 108 and sizes 50 and 30,
    // the samples are at 1108 and 1158, and a following run without an offset starts at 1188.
    int64_t at = base;
    for (const IsoBox& trun : traf.children) {
        if (trun.type != BoxType("trun")) continue;
        FieldReader in{trun.payload};
        const uint32_t flags = in.U32() & 0xFFFFFF;
        const uint32_t count = in.U32();
        // The offset is signed: 0xFFFFFFF0 means 16 bytes before the base.
        if (flags & kTrunDataOffset) at = base + static_cast<int32_t>(in.U32());
        if (flags & kTrunFirstFlags) in.U32();
        for (uint32_t n = 0; n < count && in.bOk; ++n) {
            if (flags & kTrunDuration) in.U32();
            const uint32_t size = (flags & kTrunSize) ? in.U32() : defaultSize;
            if (flags & kTrunFlags) in.U32();
            if (flags & kTrunOffset) in.U32();
            if (at < 0 || at + size > pLayout->fileSize) return false;
            samples.push_back({at, size});
            at += size;
        }
        if (!in.bOk) return false;
    }
    *pDataEnd = at;
    return true;
}

bool ReadFragment(AVIOContext* pInput, const FileBox& box, const std::map<uint32_t, uint32_t>& defaults,
                  FragmentLayout* pLayout) {
    std::vector<uint8_t> bytes;
    std::vector<IsoBox> moof;
    if (!ReadBoxPayload(pInput, box, &bytes) || !ParseBoxes(bytes.data(), bytes.size(), &moof) || moof.size() != 1)
        return false;
    int64_t dataEnd = box.offset;  // the first track fragment's base: the moof
    for (const IsoBox& traf : moof[0].children) {
        // dataEnd passes from one track fragment to the next, so they must be read in file order.
        if (traf.type == BoxType("traf") && !ReadTrackFragment(traf, box.offset, defaults, &dataEnd, pLayout))
            return false;
    }
    return true;
}

// The top-level boxes of the file.
bool ReadTopLevel(AVIOContext* pInput, FragmentLayout* pLayout) {
    for (int64_t at = 0; at < pLayout->fileSize;) {
        uint8_t header[16];
        if (avio_seek(pInput, at, SEEK_SET) < 0 || avio_read(pInput, header, 8) != 8) return false;
        int64_t size = ReadU32(header);
        if (size == 1) {
            if (avio_read(pInput, header + 8, 8) != 8) return false;
            size = static_cast<int64_t>(ReadU64(header + 8));
        } else if (size == 0) {
            // Size 0 means up to the end of the file, so this is the last box.
            size = pLayout->fileSize - at;
        }
        // At least 8 bytes per step guarantees that the loop ends, and the upper bound that no box
        // runs past the file. A 64-bit size with its top bit set has become negative and fails
        // here too.
        if (size < 8 || size > pLayout->fileSize - at) return false;
        pLayout->boxes.push_back({ReadU32(header + 4), at, size});
        at += size;
    }
    return true;
}

}  // namespace

// Boxes and samples are appended, so the layout has to come in empty; after a failure it may hold
// those read until then.
bool ReadFragmentLayout(AVIOContext* pInput, FragmentLayout* pLayout, std::string* pError) {
    pLayout->fileSize = avio_size(pInput);
    if (pLayout->fileSize < 0 || !ReadTopLevel(pInput, pLayout)) {
        *pError = "its top-level boxes do not parse";
        return false;
    }
    std::map<uint32_t, uint32_t> defaults;
    bool bMoovSeen = false;
    for (const FileBox& box : pLayout->boxes) {
        // Only the first moov counts, and it has to precede the fragments that rely on its default
        // sizes: a moof met earlier is read with an empty map.
        if (box.type == BoxType("moov") && !bMoovSeen) {
            std::vector<uint8_t> bytes;
            std::vector<IsoBox> moov;
            if (!ReadBoxPayload(pInput, box, &bytes) || !ParseBoxes(bytes.data(), bytes.size(), &moov)) {
                *pError = "its movie box does not parse";
                return false;
            }
            defaults = DefaultSizes(moov);
            bMoovSeen = true;
        } else if (box.type == BoxType("moof") && !ReadFragment(pInput, box, defaults, pLayout)) {
            *pError = "the fragment at " + std::to_string(box.offset) + " does not parse";
            return false;
        }
    }
    return true;
}
