// Helpers for whole runs in a filter graph: the host's natively, the platform's
// (quartz) in Wine. A GraphRun owns the graph and the filters it adds.
#pragma once

#include <vector>

#include "platform/platform.h"

class GraphRun {
public:
    GraphRun();   // CoInitializeEx and a new CLSID_FilterGraph
    ~GraphRun();  // stops and releases the graph, then the filters
    GraphRun(const GraphRun&) = delete;
    GraphRun& operator=(const GraphRun&) = delete;

    bool IsValid() const { return m_pGraph != nullptr; }
    IFilterGraph2* Graph() { return m_pGraph; }
    // Adds a filter (the run takes one reference of its own).
    HRESULT Add(IBaseFilter* pFilter, const WCHAR* pName);
    HRESULT Connect(IPin* pOut, IPin* pIn) { return m_pGraph->ConnectDirect(pOut, pIn, nullptr); }
    // Runs and waits for completion: S_OK with *plCode the event (EC_COMPLETE), or
    // the failure of Run or of the wait.
    HRESULT RunToCompletion(LONG msTimeout, LONG* plCode);
    HRESULT Stop();

private:
    IFilterGraph2* m_pGraph = nullptr;
    std::vector<IBaseFilter*> m_Filters;
};

// Makes the multiplexer's class known to CoCreateInstance in this process:
// natively the module is registered with the host (as regsvr32 would); in the
// windows build the test tier has registered it with regsvr32 already.
HRESULT RegisterMuxModule();

// The unnamed i-th input pin of a filter that has pins [output, input1, ...]: its
// first unconnected input, or null.
IPin* FirstFreeInput(IBaseFilter* pFilter);
IPin* OutputPinOf(IBaseFilter* pFilter);
