// What tesselmp4 tells the system about its filters: the factory template table and
// the filters' setup data, registered in the default DirectShow category: the MP4
// File Writer and the MP4 Recorder at MERIT_DO_NOT_USE, so that intelligent
// connection never picks them, the MPEG Stream Adapter at a merit at which
// intelligent connection tries it between a splitter's MPEG pin and the
// multiplexer. The MP4 Recorder (input types: the multiplexer's registered ones) is
// registered in the multiplexer category (CLSID_MediaMultiplexerCategory) as well,
// where a capture application lists the multiplexers it offers.
#pragma once

#include "base/classfactory.h"

inline constexpr DWORD MP4_FILE_WRITER_MERIT = 0x00200000;  // MERIT_DO_NOT_USE

extern const WCHAR g_wszMp4FileWriterName[];  // "tesselmux MP4 File Writer"
extern const AMOVIESETUP_FILTER g_Mp4FileWriterSetup;
extern const WCHAR g_wszMp4RecorderName[];  // "tesselmux MP4 Recorder"
extern const AMOVIESETUP_FILTER g_Mp4RecorderSetup;

inline constexpr DWORD MPEG_STREAM_ADAPTER_MERIT = 0x00400000;  // MERIT_UNLIKELY

extern const WCHAR g_wszMpegStreamAdapterName[];  // "tesselmux MPEG Stream Adapter"
extern const AMOVIESETUP_FILTER g_MpegStreamAdapterSetup;

// The module's exported registration entry points (DllGetClassObject and
// DllCanUnloadNow come from the base library over g_Templates).
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();
