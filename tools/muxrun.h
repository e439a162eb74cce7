// CMuxRun: one run of the multiplexer in the host's filter graph — the input
// files shared out over source filters (one streaming thread each), their pins on the multiplexer's inputs in the order of the
// inputs, the sources kept in step by one CLeadGate, the renderer on its
// output — from building the graph to EC_COMPLETE. Every method throws ToolError
// with an error line on a failure; the destructor stops and releases everything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/comref.h"
#include "platform/platform.h"
#include "source/streamselect.h"
#include "tools/progressbar.h"

class CFileSource;
struct FileSourceStream;
class CLeadGate;
class CMuxRenderer;
class CPacketSink;

class CMuxRun {
public:
    // A new graph, and the multiplexer created from the module at modulePath.
    explicit CMuxRun(const std::wstring& modulePath);
    ~CMuxRun();
    CMuxRun(const CMuxRun&) = delete;
    CMuxRun& operator=(const CMuxRun&) = delete;

    // The multiplexer's version label.
    std::string Version();
    // Sets the multiplexer's delivery mode (before the run).
    void SetPassThrough(bool bPassThrough);
    // Sources for the inputs, which it takes over: one source filter (one
    // streaming thread) for each group, groups[n] that of input n (from 0, every
    // group used: GroupInputs), with one pin per selected stream, each connected
    // to the multiplexer's first free input, the inputs' streams in their order.
    void AddSources(std::vector<SelectedInput> inputs, const std::vector<int>& groups);
    // Connects a renderer feeding pSink (not owned; it must outlive the run) to
    // the multiplexer's output; it reads composition offsets from the media
    // times, as the tool's sources set them.
    void AddRenderer(CPacketSink* pSink);
    // The multiplexer (no reference added).
    IBaseFilter* Multiplexer() const { return m_pMux.Get(); }
    // Runs to completion, drawing progress: the multiplexer's position over its
    // duration. Throws the first failure a source or the renderer recorded.
    void Run(CProgressBar* pProgress);

private:
    void AddFilter(IBaseFilter* pFilter, const std::wstring& name);
    // The pin's stream and type, for stream index of input.
    static FileSourceStream SourceStream(const SelectedInput& input, int index);
    // Draws the multiplexer's position over its duration; bComplete draws the end.
    void UpdateProgress(CProgressBar* pProgress, bool bComplete);
    // The first failure of the run that was recorded, or empty.
    std::string RecordedError() const;

    CComRef<IFilterGraph2> m_pGraph;
    CComRef<IBaseFilter> m_pMux;
    std::shared_ptr<CLeadGate> m_pGate;
    std::vector<CComRef<CFileSource>> m_Sources;
    CComRef<CMuxRenderer> m_pRenderer;
};
