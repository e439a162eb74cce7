// The public contract of the MP4 File Writer's module (tesselmp4.ax): the class ids
// of its filters and the writer's settings interface, for a Windows application
// that records with them.
#pragma once

#include "platform/platform.h"

// "tesselmux MP4 File Writer": the multiplexer's output into an MP4 file.
// {C486908C-EC62-4CA1-AA49-797F30EF3C3F}
inline constexpr GUID CLSID_TesselmuxMp4FileWriter = {0xc486908c, 0xec62, 0x4ca1,
                                                      {0xaa, 0x49, 0x79, 0x7f, 0x30, 0xef, 0x3c, 0x3f}};
// "tesselmux MPEG Stream Adapter": the platform's MPEG audio and MPEG-4 video types
// into types the multiplexer takes.
// {836CCFCD-67E6-4D6D-914F-75EB15CC2218}
inline constexpr GUID CLSID_TesselmuxMpegStreamAdapter = {0x836ccfcd, 0x67e6, 0x4d6d,
                                                          {0x91, 0x4f, 0x75, 0xeb, 0x15, 0xcc, 0x22, 0x18}};
// "tesselmux MP4 Recorder": the multiplexer and the MP4 writer in one filter with
// IFileSinkFilter, for the capture graph builder.
// {397E1425-D68B-43A4-ACC8-D05D9BEA123B}
inline constexpr GUID CLSID_TesselmuxMp4Recorder = {0x397e1425, 0xd68b, 0x43a4,
                                                    {0xac, 0xc8, 0xd0, 0x5d, 0x9b, 0xea, 0x12, 0x3b}};
// {C51D533A-1B02-487E-9821-B2A403E576C8}
inline constexpr GUID IID_IMp4WriterSettings = {0xc51d533a, 0x1b02, 0x487e,
                                                {0x98, 0x21, 0xb2, 0xa4, 0x03, 0xe5, 0x76, 0xc8}};

// What a stop of the graph before the end of the stream does with the run's file.
enum Mp4StopAction : DWORD {
    MP4_STOP_KEEP = 0,     // the file is completed with what was received (the default)
    MP4_STOP_DISCARD = 1,  // the file is removed, as after a failure
};

// On the MP4 File Writer and the MP4 Recorder. The Set methods other than
// SetStopAction answer VFW_E_WRONG_STATE unless the filter is stopped; they take
// effect at the next run. Getters answer E_POINTER for a null pointer.
struct IMp4WriterSettings : IUnknown {
    // E_INVALIDARG for another value. May be called in any state: it decides what
    // the next stop does.
    virtual HRESULT STDMETHODCALLTYPE SetStopAction(DWORD action) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopAction(DWORD* pAction) = 0;
    // Fragmented (crash-safe) recording: a fragment begins at a sync sample about
    // every tFragment (100 ns units); 0 writes a plain MP4 (the default).
    // E_INVALIDARG for a negative duration, and for a positive one while fast
    // start is on (a recording in fragments keeps its index after the media data).
    virtual HRESULT STDMETHODCALLTYPE SetFragmentDuration(REFERENCE_TIME tFragment) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFragmentDuration(REFERENCE_TIME* ptFragment) = 0;
    // The index before the media data (progressive download). FALSE by default.
    // E_INVALIDARG for TRUE while the fragment duration is positive.
    virtual HRESULT STDMETHODCALLTYPE SetFastStart(BOOL bFastStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFastStart(BOOL* pbFastStart) = 0;
    // TRUE when the filter upstream of the multiplexer sets each sample's media
    // time to its composition offset (presentation minus decode time, 100 ns), as
    // the tesselmux tool's sources do. FALSE by default: media times are ignored
    // and every sample is presented at its start time.
    virtual HRESULT STDMETHODCALLTYPE SetCompositionOffsetsInMediaTimes(BOOL bOffsets) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCompositionOffsetsInMediaTimes(BOOL* pbOffsets) = 0;
};
