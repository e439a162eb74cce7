// Rewriting a fragmented recording's index as a plain MP4's.
#include "mp4/fragmentfinaliser.h"

#include "mp4/isobox.h"

namespace {

// The track id of a trak (from its tkhd), 0 when it has none.
uint32_t TrackIdOf(const IsoBox& trak) {
    const IsoBox* pTkhd = trak.Child(BoxType("tkhd"));
    if (!pTkhd || pTkhd->payload.empty()) return 0;
    const size_t at = pTkhd->payload[0] == 1 ? 20 : 12;  // after version, flags and the two times
    return pTkhd->payload.size() >= at + 4 ? ReadU32(pTkhd->payload.data() + at) : 0;
}

// The sample sizes of a stsz box; false when it does not parse.
bool SampleSizes(const IsoBox& stsz, std::vector<uint32_t>* pSizes) {
    const std::vector<uint8_t>& p = stsz.payload;
    if (p.size() < 12) return false;
    const uint32_t common = ReadU32(p.data() + 4);
    const uint32_t count = ReadU32(p.data() + 8);
    if (common != 0) {
        pSizes->assign(count, common);
        return true;
    }
    if (p.size() < 12 + 4 * static_cast<uint64_t>(count)) return false;
    for (uint32_t n = 0; n < count; ++n) pSizes->push_back(ReadU32(p.data() + 12 + 4 * n));
    return true;
}

// The chunk tables of the samples: stsc (runs of chunks with equal sample
// counts) and stco, or co64 where an offset needs 64 bits.
void ChunkTables(const std::vector<SampleSpan>& samples, IsoBox* pStsc, IsoBox* pOffsets) {
    std::vector<int64_t> offsets;
    std::vector<uint32_t> counts;
    for (size_t n = 0; n < samples.size(); ++n) {
        if (n > 0 && samples[n - 1].offset + samples[n - 1].size == samples[n].offset) {
            ++counts.back();
        } else {
            offsets.push_back(samples[n].offset);
            counts.push_back(1);
        }
    }
    std::vector<uint8_t> runs;
    uint32_t runCount = 0;
    for (size_t n = 0; n < counts.size(); ++n) {
        if (n > 0 && counts[n] == counts[n - 1]) continue;
        AppendU32(&runs, static_cast<uint32_t>(n + 1));  // first chunk, counted from 1
        AppendU32(&runs, counts[n]);
        AppendU32(&runs, 1);  // sample description index
        ++runCount;
    }
    std::vector<uint8_t> stsc;
    AppendU32(&stsc, 0);  // version and flags
    AppendU32(&stsc, runCount);
    stsc.insert(stsc.end(), runs.begin(), runs.end());
    *pStsc = LeafBox(BoxType("stsc"), std::move(stsc));
    const bool bWide = !offsets.empty() && offsets.back() > static_cast<int64_t>(UINT32_MAX);
    std::vector<uint8_t> table;
    AppendU32(&table, 0);
    AppendU32(&table, static_cast<uint32_t>(offsets.size()));
    for (int64_t offset : offsets) {
        if (bWide) AppendU64(&table, static_cast<uint64_t>(offset));
        else AppendU32(&table, static_cast<uint32_t>(offset));
    }
    *pOffsets = LeafBox(BoxType(bWide ? "co64" : "stco"), std::move(table));
}

// Replaces the chunk tables of one trak's stbl; false when its samples differ.
bool RelocateTrack(IsoBox* pTrak, const FragmentLayout& layout, std::string* pError) {
    const uint32_t trackId = TrackIdOf(*pTrak);
    IsoBox* pMdia = pTrak->Child(BoxType("mdia"));
    IsoBox* pMinf = pMdia ? pMdia->Child(BoxType("minf")) : nullptr;
    IsoBox* pStbl = pMinf ? pMinf->Child(BoxType("stbl")) : nullptr;
    const IsoBox* pStsz = pStbl ? pStbl->Child(BoxType("stsz")) : nullptr;
    std::vector<uint32_t> sizes;
    if (!pStsz || !SampleSizes(*pStsz, &sizes)) {
        *pError = "track " + std::to_string(trackId) + " has no sample size table";
        return false;
    }
    const auto found = layout.samples.find(trackId);
    const std::vector<SampleSpan> none;
    const std::vector<SampleSpan>& samples = found == layout.samples.end() ? none : found->second;
    bool bSame = samples.size() == sizes.size();
    for (size_t n = 0; bSame && n < sizes.size(); ++n) bSame = samples[n].size == sizes[n];
    if (!bSame) {
        *pError = "the fragments of track " + std::to_string(trackId) + " hold " + std::to_string(samples.size()) +
                  " samples that are not the " + std::to_string(sizes.size()) + " of its index";
        return false;
    }
    IsoBox stsc, offsets;
    ChunkTables(samples, &stsc, &offsets);
    std::vector<IsoBox> children;
    for (IsoBox& child : pStbl->children) {
        if (child.type == BoxType("stsc")) children.push_back(std::move(stsc));
        else if (child.type == BoxType("stco") || child.type == BoxType("co64")) children.push_back(std::move(offsets));
        else children.push_back(std::move(child));
    }
    pStbl->children = std::move(children);
    return true;
}

// Writes bytes at offset through the output.
void WriteAt(AVIOContext* pOutput, int64_t offset, const std::vector<uint8_t>& bytes) {
    if (avio_seek(pOutput, offset, SEEK_SET) < 0) return;
    avio_write(pOutput, bytes.data(), static_cast<int>(bytes.size()));
}

// The head of the file (its ftyp and the initial moov right after it) rewritten
// as the plain recording's ftyp and one free box up to where the moov ended;
// false when the file does not start so (the moov is then freed on its own).
bool RewriteHead(AVIOContext* pOutput, const FragmentLayout& layout, const std::vector<uint8_t>& ftyp) {
    if (layout.boxes.size() < 2 || layout.boxes[0].type != BoxType("ftyp") ||
        layout.boxes[1].type != BoxType("moov"))
        return false;
    const int64_t cbHead = layout.boxes[1].offset + layout.boxes[1].size;
    const int64_t cbFree = cbHead - static_cast<int64_t>(ftyp.size());
    if (cbFree < 8 || cbFree > static_cast<int64_t>(UINT32_MAX)) return false;
    std::vector<uint8_t> head = ftyp;
    AppendU32(&head, static_cast<uint32_t>(cbFree));
    AppendU32(&head, BoxType("free"));
    WriteAt(pOutput, 0, head);
    return true;
}

}  // namespace

bool RelocateIndex(const std::vector<uint8_t>& moov, const FragmentLayout& layout, std::vector<uint8_t>* pMoov,
                   std::string* pError) {
    std::vector<IsoBox> boxes;
    if (!ParseBoxes(moov.data(), moov.size(), &boxes) || boxes.size() != 1 || boxes[0].type != BoxType("moov")) {
        *pError = "the index does not parse";
        return false;
    }
    for (IsoBox& trak : boxes[0].children) {
        if (trak.type == BoxType("trak") && !RelocateTrack(&trak, layout, pError)) return false;
    }
    pMoov->clear();
    AppendBox(boxes[0], pMoov);
    return true;
}

bool FinaliseFragments(const std::string& path, AVIOContext* pOutput, const std::vector<uint8_t>& ftyp,
                       const std::vector<uint8_t>& moov, std::string* pError) {
    AVIOContext* pInput = nullptr;
    const int result = avio_open(&pInput, path.c_str(), AVIO_FLAG_READ);
    if (result < 0) {
        *pError = "cannot read it back: " + LibavErrorText(result);
        return false;
    }
    FragmentLayout layout;
    const bool bRead = ReadFragmentLayout(pInput, &layout, pError);
    avio_closep(&pInput);
    std::vector<uint8_t> relocated;
    if (!bRead || !RelocateIndex(moov, layout, &relocated, pError)) return false;
    // The complete index first, after everything: until the boxes before it are
    // freed the file stays a fragmented recording that plays.
    WriteAt(pOutput, layout.fileSize, relocated);
    const std::vector<uint8_t> freeType = {'f', 'r', 'e', 'e'};
    for (size_t n = 0; n < layout.boxes.size(); ++n) {
        const uint32_t type = layout.boxes[n].type;
        if (type == BoxType("moof") || type == BoxType("mfra")) WriteAt(pOutput, layout.boxes[n].offset + 4, freeType);
    }
    if (!RewriteHead(pOutput, layout, ftyp)) {
        for (const FileBox& box : layout.boxes) {
            if (box.type == BoxType("moov")) WriteAt(pOutput, box.offset + 4, freeType);
        }
    }
    return true;
}
