// CBenchGraph: the multiplexer in the host's filter graph with nInputs feed
// sources (one audio stream each, packets with the 2-byte head only) and a null
// renderer on its output, running. The feeds deliver from the calling thread and
// their buffers hold the payload already, so a round counts only the feed's
// per-sample protocol (buffer, length, times, Receive, release) and what the
// multiplexer does with the sample; the payload is copied only by the multiplexer.
#pragma once

#include <vector>

#include "platform/platform.h"

class CFeedSource;
class CMpeg4Mux;
class CNullRenderer;
struct IFilterGraph2;
struct IMediaControl;

class CBenchGraph {
public:
    CBenchGraph(int nInputs, LONG cbPayload, bool bPassThrough);
    ~CBenchGraph();
    CBenchGraph(const CBenchGraph&) = delete;
    CBenchGraph& operator=(const CBenchGraph&) = delete;

    // True when the graph was built, connected and runs.
    bool Ok() const { return m_bOk; }
    // One round: a sample of cbPayload bytes on every input, in list order, all
    // starting at tStart and lasting tDuration. False when an input refused one.
    bool Round(REFERENCE_TIME tStart, REFERENCE_TIME tDuration);
    CNullRenderer* Sink() { return m_pSink; }

private:
    // Fills every buffer of the feed's allocator with the payload once.
    bool PrimeFeed(CFeedSource* pFeed);

    IFilterGraph2* m_pGraph = nullptr;
    IMediaControl* m_pControl = nullptr;
    CMpeg4Mux* m_pMux = nullptr;
    CNullRenderer* m_pSink = nullptr;
    std::vector<CFeedSource*> m_Feeds;
    LONG m_cbPayload;
    bool m_bOk = false;
};
