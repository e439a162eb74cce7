// The MP4 File Writer's saved state.
#include "writer/writerstate.h"

#include <cstring>

#include "platform/strings.h"
#include "stream/bytes.h"

namespace {

// Converts the writer's settings to and from a flat block of bytes: a 36-byte head, then the name.
// SaveWriterState appends the fields in the order that the offsets below describe, so the two must
// change together. A loader passes the head to WriterStateSize to learn the full length, then the
// whole block to ParseWriterState, which checks each field before it hands anything out.
const BYTE kTag[4] = {'T', 'M', 'F', 'W'};
const DWORD kVersion = 1;

void PutU32(std::vector<BYTE>* pBytes, DWORD value) {
    BYTE bytes[4];
    StoreLe32(bytes, value);
    pBytes->insert(pBytes->end(), bytes, bytes + 4);
}

void PutI64(std::vector<BYTE>* pBytes, LONGLONG value) {
    BYTE bytes[8];
    StoreLe64(bytes, static_cast<uint64_t>(value));
    pBytes->insert(pBytes->end(), bytes, bytes + 8);
}

// The offsets of the head's fields.
enum : size_t { kAtVersion = 4, kAtMode = 8, kAtStop = 12, kAtFragment = 16, kAtFast = 24, kAtOffsets = 28 };

}  // namespace

std::vector<BYTE> SaveWriterState(const Mp4WriterState& state) {
    // Narrowed first because the head stores the length in UTF-8 bytes, not in characters.
    const std::string name = Narrow(state.name);
    std::vector<BYTE> bytes(kTag, kTag + sizeof(kTag));
    PutU32(&bytes, kVersion);
    PutU32(&bytes, state.mode);
    PutU32(&bytes, state.stopAction);
    PutI64(&bytes, state.tFragment);
    PutU32(&bytes, state.bFastStart ? 1 : 0);
    PutU32(&bytes, state.bOffsetsInMediaTimes ? 1 : 0);
    PutU32(&bytes, static_cast<DWORD>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

size_t WriterStateSize(const BYTE* head) {
    if (std::memcmp(head, kTag, sizeof(kTag)) != 0 || LoadLe32(head + kAtVersion) != kVersion) return 0;
    // The name length is the head's last field, at 36 - 4 = 32; head must therefore point to 36
    // readable bytes.
    const DWORD cbName = LoadLe32(head + kWriterStateHeadSize - 4);
    if (cbName > kWriterStateLongestName) return 0;
    return kWriterStateHeadSize + cbName;
}

HRESULT ParseWriterState(const std::vector<BYTE>& bytes, Mp4WriterState* pState) {
    if (bytes.size() < sizeof(kTag)) return STG_E_READFAULT;
    // The tag is tested before the head's length: ten bytes with another tag are an invalid
    // format, ten that begin with this tag are a read fault.
    if (std::memcmp(bytes.data(), kTag, sizeof(kTag)) != 0) return VFW_E_INVALID_FILE_FORMAT;
    if (bytes.size() < kWriterStateHeadSize) return STG_E_READFAULT;
    const BYTE* p = bytes.data();
    const size_t cb = WriterStateSize(p);
    if (cb == 0) return VFW_E_INVALID_FILE_FORMAT;
    if (bytes.size() < cb) return STG_E_READFAULT;
    if (bytes.size() > cb) return VFW_E_INVALID_FILE_FORMAT;
    Mp4WriterState state;
    state.mode = LoadLe32(p + kAtMode);
    state.stopAction = LoadLe32(p + kAtStop);
    state.tFragment = static_cast<LONGLONG>(LoadLe64(p + kAtFragment));
    const DWORD fast = LoadLe32(p + kAtFast), offsets = LoadLe32(p + kAtOffsets);
    // Only the AM_FILE_OVERWRITE bit may be set in mode; zero is valid too.
    if ((state.mode & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) != 0 || state.stopAction > MP4_STOP_DISCARD ||
        state.tFragment < 0 || fast > 1 || offsets > 1)
        return VFW_E_INVALID_FILE_FORMAT;
    state.bFastStart = fast == 1;
    state.bOffsetsInMediaTimes = offsets == 1;
    const std::string name(bytes.begin() + kWriterStateHeadSize, bytes.end());
    state.name = Widen(name);
    // Text that does not come back the same is not UTF-8 (or holds a NUL).
    if (Narrow(state.name) != name || state.name.find(L'\0') != std::wstring::npos) return VFW_E_INVALID_FILE_FORMAT;
    *pState = std::move(state);
    return S_OK;
}
