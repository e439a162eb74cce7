// CRecordingGraph: the graph a recording application builds, through COM, in the
// platform's graph (the host's natively, Wine's in the windows build): live
// sources (tests/filters/livesource.h) of MPEG-4 video (25 frames per second,
// every 12th a key frame) and, if asked, MPEG-1 Layer II audio (44.1 kHz) -> the
// registered multiplexer -> the registered MP4 File Writer, naming the file.
// Each frame's payload holds its frame number (FramePayload), so a file read back
// tells which frames it holds. The destructor stops the graph and lets everything
// go; ReleaseAll does so and reports the writer's and the multiplexer's last counts.
#pragma once

#include <string>
#include <vector>

#include "livesource.h"
#include "platform/comref.h"
#include "platform/platform.h"

const REFERENCE_TIME kLiveVideoFrame = 400000;  // 25 frames per second
const REFERENCE_TIME kLiveAudioFrame = 261224;  // 1152 samples at 44.1 kHz

// A frame's payload: four marker bytes (the video's VOP start code, or an audio
// frame's sync word), the frame number (4 bytes, little endian), then filler.
std::vector<BYTE> FramePayload(bool bVideo, long n);
// The frame number a payload holds; -1 when it is no frame payload.
long FrameNumberOf(const BYTE* pData, size_t cb);

struct RecordingPlan {
    bool bAudio = true;
    LiveMediaTime videoMediaTimes = LiveMediaTime::None;
    LONGLONG tVideoDuration = -1;  // >= 0: the video pin offers IMediaSeeking with it
};

class CRecordingGraph {
public:
    CRecordingGraph();
    ~CRecordingGraph();
    CRecordingGraph(const CRecordingGraph&) = delete;
    CRecordingGraph& operator=(const CRecordingGraph&) = delete;

    // Builds and connects the graph writing file: S_OK, or the failure with the
    // step that failed in *pWhat.
    HRESULT Build(const std::wstring& file, const RecordingPlan& plan, std::string* pWhat);

    IFilterGraph2* Graph() const { return m_pGraph.Get(); }
    IMediaControl* Control() const { return m_pControl.Get(); }
    IMediaEvent* Events() const { return m_pEvents.Get(); }
    IBaseFilter* Mux() const { return m_pMux.Get(); }
    IBaseFilter* Writer() const { return m_pWriter.Get(); }
    CLiveSource* Video() const { return m_pVideo.Get(); }
    CLiveSource* Audio() const { return m_pAudio.Get(); }
    // The codes of the events queued now, in order.
    std::vector<LONG> QueuedEvents() const;

    // Stops and releases the graph, then the filters: the counts the writer's and
    // the multiplexer's last Release returned (0 when nothing else holds them).
    void ReleaseAll(ULONG* pcWriter, ULONG* pcMux);

private:
    HRESULT AddLive(CLiveSource* pSource, const WCHAR* pName);

    CComRef<IFilterGraph2> m_pGraph;
    CComRef<IMediaControl> m_pControl;
    CComRef<IMediaEvent> m_pEvents;
    CComRef<IBaseFilter> m_pMux;
    CComRef<IBaseFilter> m_pWriter;
    CComRef<CLiveSource> m_pVideo;
    CComRef<CLiveSource> m_pAudio;
};
