// Building and running the graph: sources, multiplexer, renderer.
#include "tools/muxrun.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/pinsearch.h"
#include "platform/hresulttext.h"
#include "platform/strings.h"
#include "render/muxrenderer.h"
#include "source/filesource.h"
#include "source/leadgate.h"
#include "source/mediafile.h"
#include "source/sourcemediatype.h"
#include "source/streamconfig.h"
#include "stream/packet.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "tools/muxmodule.h"
#include "tools/toolerror.h"

namespace {

// Builds a filter graph and runs it to its end: sources first, then the renderer, then the run.
// The order counts, because the sources take the multiplexer's inputs one after another and the
// renderer's packet size is worked out from the sources already added. During the run the media
// moves on the filters' streaming threads, while the calling thread wakes at this interval to draw
// progress and to look for errors that the sources or the renderer recorded. Failures while
// building leave as a ToolError at once; those of the run are collected and thrown after the graph
// has stopped.
const LONG kProgressIntervalMs = 100;

}  // namespace

CMuxRun::CMuxRun(const std::wstring& modulePath) : m_pGate(std::make_shared<CLeadGate>()) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                  m_pGraph.OutVoid());
    if (FAILED(hr)) throw ToolError("cannot create a filter graph: " + HResultText(hr));
    hr = CreateMultiplexer(modulePath, m_pMux.Out());
    if (FAILED(hr)) {
        // The loader's text is preferred, since it can say why the module did not load. It is
        // empty for other failures, and the HRESULT speaks then.
        std::string detail = LastMuxModuleError();
        throw ToolError("cannot create the multiplexer from " + Narrow(modulePath) + ": " +
                        (detail.empty() ? HResultText(hr) : detail));
    }
    AddFilter(m_pMux.Get(), L"multiplexer");
}

// The graph is stopped before anything is released, so that the sources and the renderer are not
// taken away from a graph that is still running.
CMuxRun::~CMuxRun() {
    if (m_pGraph) {
        CComRef<IMediaControl> control;
        if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaControl, control.OutVoid()))) control->Stop();
        // This interface is a reference to the graph object itself; held any longer, it would keep
        // the graph alive past the reset below.
        control.Reset();
        m_pGraph.Reset();
    }
    m_Sources.clear();
    m_pRenderer.Reset();
}

void CMuxRun::AddFilter(IBaseFilter* pFilter, const std::wstring& name) {
    const HRESULT hr = m_pGraph->AddFilter(pFilter, name.c_str());
    if (FAILED(hr)) throw ToolError("cannot add " + Narrow(name) + " to the filter graph: " + HResultText(hr));
}

std::string CMuxRun::Version() {
    std::string label;
    const HRESULT hr = GetMultiplexerVersion(m_pMux.Get(), &label);
    if (FAILED(hr)) throw ToolError("cannot read the multiplexer's version: " + HResultText(hr));
    return label;
}

void CMuxRun::SetPassThrough(bool bPassThrough) {
    CComRef<IMpeg4MuxSettings> settings;
    HRESULT hr = m_pMux->QueryInterface(IID_IMpeg4MuxSettings, settings.OutVoid());
    if (SUCCEEDED(hr)) hr = settings->SetPassThrough(bPassThrough ? 1 : 0);
    if (FAILED(hr)) throw ToolError("cannot set the multiplexer's mode: " + HResultText(hr));
}

FileSourceStream CMuxRun::SourceStream(const SelectedInput& input, int index) {
    const std::string& path = input.pFile->Path();
    FileSourceStream stream{index, CMediaType()};
    const HRESULT hr = MakeSourceMediaType(SourceFormatOf(path, input.pFile->Stream(index)), &stream.mt);
    if (FAILED(hr))
        throw ToolError("cannot describe " + path + " stream " + std::to_string(index) + ": " + HResultText(hr));
    return stream;
}

// Works in three passes: sort the inputs into groups, make one source for each group, connect the
// pins. Connecting comes last and follows the order of the inputs, not of the groups, so the
// grouping does not change which multiplexer input a stream gets. With groups {0, 1, 0} and 2, 1
// and 1 streams, on a first call, the inputs are placed at source 0 pin 0, source 1 pin 0 and
// source 0 pin 2.
void CMuxRun::AddSources(std::vector<SelectedInput> inputs, const std::vector<int>& groups) {
    if (inputs.empty()) return;
    // Group numbers are used as indexes below, so a negative one must stop here. No upper limit is
    // needed: the table is sized from the largest number.
    if (groups.size() != inputs.size() || *std::min_element(groups.begin(), groups.end()) < 0)
        throw ToolError("cannot share the inputs out over the sources");
    // Where each input's pins are: its source and the first pin's number there.
    std::vector<std::pair<size_t, int>> placeOf(inputs.size());
    std::vector<std::string> paths;
    std::vector<std::vector<FileSourceInput>> grouped(*std::max_element(groups.begin(), groups.end()) + 1);
    for (size_t n = 0; n < inputs.size(); ++n) {
        FileSourceInput file;
        for (int index : inputs[n].streams) file.streams.push_back(SourceStream(inputs[n], index));
        std::vector<FileSourceInput>& group = grouped[groups[n]];
        int nFirstPin = 0;
        for (const FileSourceInput& other : group) nFirstPin += static_cast<int>(other.streams.size());
        // Sources left by an earlier call shift the index. The pin number is the count of streams
        // that the group already holds.
        placeOf[n] = {m_Sources.size() + groups[n], nFirstPin};
        // The path is kept for the error messages of the last pass, because the file itself moves
        // into its source in the next step.
        paths.push_back(inputs[n].pFile->Path());
        file.pFile = std::move(inputs[n].pFile);
        group.push_back(std::move(file));
    }
    for (std::vector<FileSourceInput>& group : grouped) {
        m_Sources.push_back(HoldReference(new CFileSource(std::move(group), m_pGate)));
        // The size is read after the source was added, so the names count from 1.
        AddFilter(m_Sources.back().Get(), FormatNumberedName(L"source ", static_cast<long>(m_Sources.size())));
    }
    for (size_t n = 0; n < inputs.size(); ++n) {
        CFileSource* pSource = m_Sources[placeOf[n].first].Get();
        for (size_t s = 0; s < inputs[n].streams.size(); ++s) {
            const std::string name = paths[n] + " stream " + std::to_string(inputs[n].streams[s]);
            // Searched again for each stream: the connection made in the previous round has used
            // up the pin found then.
            CComRef<IPin> input = FindFirstPin(m_pMux.Get(), PINDIR_INPUT, PinChoice::Unconnected);
            if (!input) throw ToolError("the multiplexer has no free input for " + name);
            const HRESULT hr = m_pGraph->ConnectDirect(
                pSource->OutputPin(placeOf[n].second + static_cast<int>(s)), input.Get(), nullptr);
            if (FAILED(hr)) throw ToolError("the multiplexer refused " + name + ": " + HResultText(hr));
        }
    }
}

// Must come after AddSources. Without sources the largest packet would be taken as 18 bytes, the
// head and time block alone; with a largest sample of 1000 bytes it is 1018.
void CMuxRun::AddRenderer(CPacketSink* pSink) {
    m_pRenderer = HoldReference(new CMuxRenderer(pSink));
    // The tool's sources carry composition offsets in their media times.
    m_pRenderer->SetOffsetsInMediaTimes(true);
    // The largest packet: the largest sample of a source pin with the packet head
    // and the time block.
    LONG cbLargest = 0;
    for (const CComRef<CFileSource>& pSource : m_Sources) {
        for (int n = 0; n < pSource->GetPinCount(); ++n)
            cbLargest = std::max(cbLargest, pSource->OutputPin(n)->LargestSampleSize());
    }
    m_pRenderer->SetLargestPacket(cbLargest + static_cast<LONG>(MUX_PACKET_HEAD_SIZE + MUX_TIME_BLOCK_SIZE));
    AddFilter(m_pRenderer.Get(), L"renderer");
    CComRef<IPin> output = FindFirstPin(m_pMux.Get(), PINDIR_OUTPUT, PinChoice::Any);
    if (!output) throw ToolError("the multiplexer has no output pin");
    const HRESULT hr = m_pGraph->ConnectDirect(output.Get(), m_pRenderer->InputPin(), nullptr);
    if (FAILED(hr)) throw ToolError("cannot connect the multiplexer's output: " + HResultText(hr));
}

// Of several failures, the one thrown is the first found in this order: an error recorded before
// the stop, one recorded by the time the stop returns, a failed wait, and last an end of the run
// that was not a completion.
void CMuxRun::Run(CProgressBar* pProgress) {
    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaControl, control.OutVoid());
    if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaEvent, events.OutVoid());
    if (SUCCEEDED(hr)) hr = control->Run();
    if (FAILED(hr)) {
        // A filter may have recorded the cause while the graph was starting, and its text then
        // replaces the HRESULT's.
        const std::string recorded = RecordedError();
        throw ToolError(recorded.empty() ? "cannot run the filter graph: " + HResultText(hr) : recorded);
    }
    // WaitForCompletion gives E_ABORT when the interval passes without an end, which is the moment
    // to draw.
    LONG code = 0;
    // A recorded error ends the wait as well: the renderer and the sources send
    // EC_ERRORABORT then, which Wine's graph does not count as the end of the run.
    while ((hr = events->WaitForCompletion(kProgressIntervalMs, &code)) == E_ABORT && RecordedError().empty())
        UpdateProgress(pProgress, false);
    // The loop may also have ended on a recorded error with hr still E_ABORT, and the bar must not
    // jump to its end then.
    if (SUCCEEDED(hr) && code == EC_COMPLETE) UpdateProgress(pProgress, true);
    pProgress->Finish();
    // The failure that ended the run is read before the stop: stopping the graph
    // makes the sources' deliveries fail as well, which must not stand in for it.
    std::string recorded = RecordedError();
    control->Stop();
    if (recorded.empty()) recorded = RecordedError();
    if (!recorded.empty()) throw ToolError(recorded);
    if (FAILED(hr)) throw ToolError("waiting for the run to end failed: " + HResultText(hr));
    // The graph's event alone does not count as success: the renderer has to report completion
    // too.
    if (code != EC_COMPLETE || !m_pRenderer->Completed())
        throw ToolError("multiplexing stopped early (event " + std::to_string(code) + ")");
}

// Failures here do not end the run, as only the display depends on them: without a position
// nothing is drawn, and an unknown duration is passed on as 0. At completion a position of 9600000
// in a duration of 10000000 is drawn as 10000000.
void CMuxRun::UpdateProgress(CProgressBar* pProgress, bool bComplete) {
    CComRef<IMediaSeeking> seeking;
    if (FAILED(m_pMux->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()))) return;
    LONGLONG position = 0, duration = 0;
    if (FAILED(seeking->GetCurrentPosition(&position))) return;
    if (FAILED(seeking->GetDuration(&duration))) duration = 0;
    // The position is the start of the last packet sent: a complete run has
    // reached the end of its last packet too.
    if (bComplete && duration > position) position = duration;
    pProgress->Update(position, duration);
}

// Sources are asked in the order they were added and the renderer last, so with several errors
// that order decides, not the time. The renderer is null until AddRenderer has run.
std::string CMuxRun::RecordedError() const {
    for (const CComRef<CFileSource>& pSource : m_Sources) {
        const std::string error = pSource->StreamError();
        if (!error.empty()) return error;
    }
    return m_pRenderer ? m_pRenderer->Error() : std::string();
}
