// The recording graph of the writer's tests.
#include "recordinggraph.h"

#include "base/pinsearch.h"
#include "recordingmodules.h"
#include "tesselmux/mp4filewriter.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

namespace {
// Both sizes must stay at eight bytes or more, because FramePayload writes the marker and the
// number without checking for room.
const size_t kVideoPayload = 600;
const size_t kAudioPayload = 417;  // a Layer II frame at 128 kbit/s, 44.1 kHz
}  // namespace

// The filler 0x55 can form neither a start code nor a sync byte, so it never looks like the
// beginning of another frame.
std::vector<BYTE> FramePayload(bool bVideo, long n) {
    std::vector<BYTE> bytes(bVideo ? kVideoPayload : kAudioPayload, 0x55);
    const BYTE video[4] = {0x00, 0x00, 0x01, 0xB6}, audio[4] = {0xFF, 0xFD, 0x90, 0x00};
    for (int k = 0; k < 4; ++k) {
        bytes[k] = bVideo ? video[k] : audio[k];
        // The number is shifted as an unsigned value, lowest byte first: frame 258 is stored as 02
        // 01 00 00.
        bytes[4 + k] = static_cast<BYTE>(static_cast<unsigned long>(n) >> (8 * k));
    }
    return bytes;
}

// The size test comes first, so a buffer too short for marker and number gives -1 before any byte
// is read.
long FrameNumberOf(const BYTE* pData, size_t cb) {
    if (cb < 8 || !((pData[0] == 0x00 && pData[2] == 0x01) || pData[0] == 0xFF)) return -1;
    unsigned long n = 0;
    // This goes from the highest byte down, undoing the order FramePayload wrote: 02 01 00 00
    // gives 0, 0, 1 and then 1 * 256 + 2 = 258.
    for (int k = 3; k >= 0; --k) n = n << 8 | pData[4 + k];
    return static_cast<long>(n);
}

CRecordingGraph::CRecordingGraph() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

// Everything is released in the body, since the members' own destructors run only after it, when
// CoUninitialize has already been called. After an explicit ReleaseAll the pointers are empty and
// the second call does nothing.
CRecordingGraph::~CRecordingGraph() {
    ULONG cWriter = 0, cMux = 0;
    ReleaseAll(&cWriter, &cMux);
    CoUninitialize();
}

// The source has to be in the graph before its pin can be connected. The free input is looked up
// anew for each source, so the audio needs the multiplexer to offer another unconnected pin once
// the video has taken one.
HRESULT CRecordingGraph::AddLive(CLiveSource* pSource, const WCHAR* pName) {
    HRESULT hr = m_pGraph->AddFilter(pSource, pName);
    if (FAILED(hr)) return hr;
    CComRef<IPin> input = FindFirstPin(m_pMux.Get(), PINDIR_INPUT, PinChoice::Unconnected);
    if (!input) return VFW_E_NOT_FOUND;
    return m_pGraph->ConnectDirect(pSource->OutputPin(), input.Get(), nullptr);
}

// The step's name is written before the step is tried, so every early return leaves the right one
// in *pWhat. What was created before a failure stays in the members until ReleaseAll or the
// destructor.
HRESULT CRecordingGraph::Build(const std::wstring& file, const RecordingPlan& plan, std::string* pWhat) {
    *pWhat = "the modules' registration";
    HRESULT hr = RegisterRecordingModules();
    if (FAILED(hr)) return hr;
    *pWhat = "CoCreateInstance";
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2, m_pGraph.OutVoid());
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_pMux.OutVoid());
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              m_pWriter.OutVoid());
    if (FAILED(hr)) return hr;
    *pWhat = "IFileSinkFilter::SetFileName";
    CComRef<IFileSinkFilter> sink;
    hr = m_pWriter->QueryInterface(IID_IFileSinkFilter, sink.OutVoid());
    if (SUCCEEDED(hr)) hr = sink->SetFileName(file.c_str(), nullptr);
    if (FAILED(hr)) return hr;
    *pWhat = "the graph's interfaces and clock";
    hr = m_pGraph->QueryInterface(IID_IMediaControl, m_pControl.OutVoid());
    if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaEvent, m_pEvents.OutVoid());
    if (SUCCEEDED(hr)) hr = GiveGraphAClock(m_pGraph.Get());
    if (FAILED(hr)) return hr;
    *pWhat = "adding the multiplexer and the writer";
    hr = m_pGraph->AddFilter(m_pMux.Get(), L"multiplexer");
    if (SUCCEEDED(hr)) hr = m_pGraph->AddFilter(m_pWriter.Get(), L"writer");
    if (FAILED(hr)) return hr;

    *pWhat = "the video source";
    m_pVideo = CComRef<CLiveSource>(new CLiveSource());
    static_cast<IBaseFilter*>(m_pVideo.Get())->AddRef();
    m_pVideo->SetMediaType(MakeFourCCVideoType("XVID", 176, 144, kLiveVideoFrame));
    // The size given here must match what the callback returns, so both use the same constant.
    m_pVideo->SetFrames(kLiveVideoFrame, [](long n) { return FramePayload(true, n); }, kVideoPayload, 12);
    m_pVideo->SetMediaTimes(plan.videoMediaTimes);
    // Zero counts as a duration and is passed on; only a negative value leaves the source without
    // one.
    if (plan.tVideoDuration >= 0) m_pVideo->SetDuration(plan.tVideoDuration);
    hr = AddLive(m_pVideo.Get(), L"video");
    if (FAILED(hr)) return hr;
    if (plan.bAudio) {
        *pWhat = "the audio source";
        m_pAudio = CComRef<CLiveSource>(new CLiveSource());
        static_cast<IBaseFilter*>(m_pAudio.Get())->AddRef();
        m_pAudio->SetMediaType(MakeMpegAudioType(44100, 2, 2));
        m_pAudio->SetFrames(kLiveAudioFrame, [](long n) { return FramePayload(false, n); }, kAudioPayload, 1);
        hr = AddLive(m_pAudio.Get(), L"audio");
        if (FAILED(hr)) return hr;
    }
    *pWhat = "connecting the writer";
    CComRef<IPin> output = FindFirstPin(m_pMux.Get(), PINDIR_OUTPUT, PinChoice::Any);
    CComRef<IPin> input = FindFirstPin(m_pWriter.Get(), PINDIR_INPUT, PinChoice::Any);
    if (!output || !input) return VFW_E_NOT_FOUND;
    return m_pGraph->ConnectDirect(output.Get(), input.Get(), nullptr);
}

// Reading takes the events off the queue, so a second call returns only those posted since. Before
// Build and after ReleaseAll there is no event interface and the list is empty.
std::vector<LONG> CRecordingGraph::QueuedEvents() const {
    std::vector<LONG> codes;
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // The timeout of 0 makes GetEvent return at once when the queue is empty, which ends the loop.
    while (m_pEvents && m_pEvents->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        codes.push_back(code);
        // Some events carry allocated parameters, so each event read has to be given back.
        m_pEvents->FreeEventParams(code, param1, param2);
    }
    return codes;
}

// The order makes the counts meaningful. The control and event interfaces are references to the
// graph object as well, so they go before the graph pointer; once the graph is gone it no longer
// holds the filters. The writer and the multiplexer come last, and a count above 0 then shows a
// reference that somebody kept.
void CRecordingGraph::ReleaseAll(ULONG* pcWriter, ULONG* pcMux) {
    if (m_pControl) m_pControl->Stop();
    m_pControl.Reset();
    m_pEvents.Reset();
    m_pGraph.Reset();
    m_pVideo.Reset();
    m_pAudio.Reset();
    *pcWriter = m_pWriter ? m_pWriter.Reset() : 0;
    *pcMux = m_pMux ? m_pMux.Reset() : 0;
}
