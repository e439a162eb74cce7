// libFuzzer target: arbitrary media types and format blocks through an input's
// acceptance check, format analysis and track description. Each run drives one
// CInputFormat through a few types in a row, so that records made by one type are
// reused or dropped by the next. Every format block is a heap array of exactly
// cbFormat bytes, so AddressSanitizer catches any read past its end.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input/inputformat.h"
#include "input/mediatypeacceptance.h"
#include "tesselmux/muxguids.h"
#include "stream/trackregistry.h"

namespace {

// Data1 is left at zero for PickSubtype to fill in with a code; the other fields are the tail that
// FourCC subtypes share.
const GUID kFourCCBase = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const DWORD kFourCCs[] = {0x58564944, 0x78766964, 0x44495658, 0x64697678, 0x33564944, 0x33766964,
                          0x34564944, 0x34766964, 0x35564944, 0x35766964, 0x36564944, 0x36766964,
                          0x30345844, 0x30347864, 0x30355844, 0x30357864, 0x47444553, 0x53454447};

void Check(bool condition) {
    // An abort is reported by libFuzzer as a crash with the input saved, and unlike assert it
    // stays active in builds with NDEBUG.
    if (!condition) std::abort();
}

GUID RandomGuid(FuzzedDataProvider& fdp) {
    GUID g;
    // Filled field by field from the provider; matching a known GUID this way is very unlikely, so
    // these stand for unknown types.
    g.Data1 = fdp.ConsumeIntegral<uint32_t>();
    g.Data2 = fdp.ConsumeIntegral<uint16_t>();
    g.Data3 = fdp.ConsumeIntegral<uint16_t>();
    for (BYTE& b : g.Data4) b = fdp.ConsumeIntegral<uint8_t>();
    return g;
}

GUID PickMajor(FuzzedDataProvider& fdp) {
    switch (fdp.ConsumeIntegralInRange(0, 3)) {
    case 0: return MEDIATYPE_Video;
    case 1: return MEDIATYPE_Audio;
    case 2: return MEDIATYPE_Stream;
    default: return RandomGuid(fdp);
    }
}

GUID PickSubtype(FuzzedDataProvider& fdp) {
    const GUID* kPrivate[] = {&MEDIASUBTYPE_Mpeg4MuxVideo0,      &MEDIASUBTYPE_Mpeg4MuxVideo4,
                              &MEDIASUBTYPE_Mpeg4MuxVideo5,      &MEDIASUBTYPE_Mpeg4MuxAudio1,
                              &MEDIASUBTYPE_Mpeg4MuxAudio1Timed, &MEDIASUBTYPE_Mpeg4MuxAudio6,
                              &MEDIASUBTYPE_Mpeg4MuxAudio6Timed, &MEDIASUBTYPE_MPEG1Payload,
                              &MEDIASUBTYPE_PCM,                 &MEDIASUBTYPE_Mpeg4MuxStream};
    const int kinds = int(sizeof(kPrivate) / sizeof(kPrivate[0]));
    // With ten table entries, pick runs from 0 to 12: 0 to 9 take an entry, 10 a listed FourCC, 11
    // any code in FourCC form and 12 a random GUID.
    const int pick = fdp.ConsumeIntegralInRange(0, kinds + 2);
    if (pick < kinds) return *kPrivate[pick];
    GUID g = kFourCCBase;
    if (pick == kinds) {
        g.Data1 = kFourCCs[fdp.ConsumeIntegralInRange<size_t>(0, sizeof(kFourCCs) / sizeof(kFourCCs[0]) - 1)];
    } else if (pick == kinds + 1) {
        g.Data1 = fdp.ConsumeIntegral<uint32_t>();  // FourCC form, any code
    } else {
        g = RandomGuid(fdp);
    }
    return g;
}

GUID PickFormat(FuzzedDataProvider& fdp) {
    // Drawn without regard to the major type and subtype, so format types that don't fit them come
    // up often.
    switch (fdp.ConsumeIntegralInRange(0, 5)) {
    case 0: return FORMAT_VideoInfo;
    case 1: return FORMAT_Mpeg4MuxVideoInfo;
    case 2: return FORMAT_WaveFormatEx;
    case 3: return FORMAT_VideoInfo2;
    case 4: return FORMAT_None;
    default: return RandomGuid(fdp);
    }
}

// What the members of a CInputFormat must always satisfy.
void CheckInvariants(const CInputFormat& f) {
    Check(f.ConfigSize() >= 0);
    // Size and pointer must agree in both directions: no pointer without bytes and no bytes
    // without a pointer.
    Check((f.ConfigSize() == 0) == (f.Config() == nullptr));
    // Exactly 0 or 1 is required, not just any nonzero value.
    Check(f.TimeBlock() == FALSE || f.TimeBlock() == TRUE);
    // Both may be null, as when no format was taken, but a video and an audio record must never
    // exist together.
    Check(!(f.VideoFormat() && f.WaveFormat()));
    // The block's own bytes are arbitrary, so these fixed values can't simply be taken over from
    // the input unchecked.
    if (f.VideoFormat()) Check(f.VideoFormat()->hdr.bmiHeader.biSize == 40);
    if (f.WaveFormat()) Check(f.WaveFormat()->cbSize == 0);
}

void OneType(FuzzedDataProvider& fdp, CInputFormat& format, CTrackRegistry& tracks) {
    AM_MEDIA_TYPE mt = {};
    mt.majortype = PickMajor(fdp);
    mt.subtype = PickSubtype(fdp);
    mt.formattype = PickFormat(fdp);
    mt.bFixedSizeSamples = fdp.ConsumeBool();
    mt.lSampleSize = fdp.ConsumeIntegral<uint32_t>();
    // Lengths around the fixed heads (18, 40, 88, 92, 104) come up often.
    const size_t length = fdp.ConsumeIntegralInRange<size_t>(0, 160);
    // Can return fewer bytes than length when the data runs out, which is why the array and
    // cbFormat are sized from bytes.size().
    std::vector<BYTE> bytes = fdp.ConsumeBytes<BYTE>(length);
    BYTE* pBlock = bytes.empty() ? nullptr : new BYTE[bytes.size()];
    if (pBlock) std::copy(bytes.begin(), bytes.end(), pBlock);
    mt.cbFormat = ULONG(bytes.size());
    mt.pbFormat = pBlock;
    if (fdp.ConsumeIntegralInRange(0, 15) == 0) {
        // pBlock still owns the array, so it is freed at the end in this case too.
        mt.pbFormat = nullptr;  // a length without a block
        mt.cbFormat = fdp.ConsumeIntegral<uint32_t>();
    }

    const HRESULT check = CInputFormat::CheckMediaType(&mt);
    Check(check == S_OK || check == VFW_E_TYPE_NOT_ACCEPTED);
    // Called even when the check above refused the type, so SetMediaType has to cope with any
    // input by itself.
    const HRESULT set = format.SetMediaType(&mt);
    Check(set == S_OK || set == E_INVALIDARG || set == E_OUTOFMEMORY);
    // The invariants must hold after a failed call as well, when the object may have kept or
    // dropped earlier records.
    CheckInvariants(format);

    // Only four ids, so types in one run often meet the same track and update an existing record.
    const LONG streamId = fdp.ConsumeIntegralInRange<LONG>(0, 3);
    // S_OK is required in every case, including when there is no format to describe.
    Check(format.UpdateTrack(streamId, tracks) == S_OK);
    const TrackInfo* track = tracks.Find(streamId);
    // The comparison needs both a track and a format: the id may never have been registered, or a
    // track found here may stem from an earlier type.
    if (track && (format.VideoFormat() || format.WaveFormat())) {
        const bool registered = track->StreamType() == format.StreamType() && track->Rate() == format.Rate();
        // A video size outside 0..8192 is not registered; an older record may remain.
        const bool sizeOutOfRange = format.VideoFormat() &&
                                    (format.VideoFormat()->hdr.bmiHeader.biWidth < 0 ||
                                     format.VideoFormat()->hdr.bmiHeader.biWidth > 8192 ||
                                     format.VideoFormat()->hdr.bmiHeader.biHeight < 0 ||
                                     format.VideoFormat()->hdr.bmiHeader.biHeight > 8192);
        // A width of 8193 or a height of -1 excuses a mismatch; for audio, and for video within
        // the limits, the record has to match the current format.
        Check(registered || sizeOutOfRange);
    }
    // Freed while the format object lives on, so a pointer kept into this block would show up
    // under AddressSanitizer at its next use.
    delete[] pBlock;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // Format and registry are new for each input but shared by the types in it, so a failure
    // depends on this input alone and can be replayed.
    CInputFormat format;
    CTrackRegistry tracks;
    const int types = fdp.ConsumeIntegralInRange(1, 4);
    // Stops early when the data is spent, so an empty input runs no type at all.
    for (int i = 0; i < types && fdp.remaining_bytes() > 0; ++i) OneType(fdp, format, tracks);
    return 0;
}
