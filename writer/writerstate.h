// Mp4WriterState: what the MP4 File Writer keeps from one run to the next (file
// name, IFileSinkFilter2 mode, IMp4WriterSettings values), and its saved form for
// IPersistStream: little-endian, versioned, as
//   "TMFW"  version (u32, 1)  mode (u32)  stop action (u32)
//   fragment duration (i64, 100 ns)  fast start (u32, 0/1)
//   offsets in media times (u32, 0/1)  name length (u32, bytes)  name (UTF-8)
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tesselmux/mp4filewriter.h"

struct Mp4WriterState {
    std::wstring name;  // empty: none set
    DWORD mode = AM_FILE_OVERWRITE;
    DWORD stopAction = MP4_STOP_KEEP;
    REFERENCE_TIME tFragment = 0;
    bool bFastStart = false;
    bool bOffsetsInMediaTimes = false;
};

// The bytes before the name; WriterStateSize tells the whole from them.
inline constexpr size_t kWriterStateHeadSize = 36;
// The longest name a saved state may hold, in bytes.
inline constexpr size_t kWriterStateLongestName = 4 * 32768;

std::vector<BYTE> SaveWriterState(const Mp4WriterState& state);
// The size of the saved state whose head is head (kWriterStateHeadSize bytes):
// 0 when the head is not one (another tag or version, a name too long).
size_t WriterStateSize(const BYTE* head);
// Reads a whole saved state into *pState: S_OK; STG_E_READFAULT when the bytes end
// early; VFW_E_INVALID_FILE_FORMAT for another tag or version, an unknown mode,
// stop action or flag, a negative fragment duration, a name that is not UTF-8, or
// bytes after the name. *pState is changed only on S_OK.
HRESULT ParseWriterState(const std::vector<BYTE>& bytes, Mp4WriterState* pState);
