// MuxHarness: a multiplexer filter in a filter graph (the host's natively, the
// platform's in Wine) with feed sources on its inputs and a test renderer on its
// output, for tests that drive the engine sample by sample.
#pragma once

#include <vector>

#include "feedsource.h"
#include "filter/mpeg4mux.h"
#include "testrenderer.h"

class MuxHarness {
public:
    MuxHarness();
    ~MuxHarness();
    MuxHarness(const MuxHarness&) = delete;
    MuxHarness& operator=(const MuxHarness&) = delete;

    // Connects a new feed source with this type to the first free input; the
    // ConnectDirect result. The feed's index is the order of the calls.
    HRESULT AddInput(const AM_MEDIA_TYPE& mt, LONG cbBuffer = 1 << 16);
    // Connects the multiplexer's output to the renderer.
    HRESULT ConnectOutput();
    HRESULT SetPassThrough(bool bPassThrough) { return m_pMux->SetPassThrough(bPassThrough ? 1 : 0); }
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

    // Delivers one sample on feed i; the multiplexer input's Receive result.
    HRESULT Send(size_t i, const FeedSample& sample) { return m_Feeds[i]->Send(sample); }
    // A sample with this start (stop = start + 1) and payload; sync point set.
    HRESULT Send(size_t i, REFERENCE_TIME tStart, std::vector<BYTE> bytes = {0xAB});
    HRESULT SendEndOfStream(size_t i) { return m_Feeds[i]->SendEndOfStream(); }

    CMpeg4Mux* Mux() { return m_pMux; }
    CFeedSource* Feed(size_t i) { return m_Feeds[i]; }
    CTestRenderer* Renderer() { return m_pRenderer; }
    CMpeg4MuxInputPin* Input(size_t i) { return m_Inputs[i]; }
    IFilterGraph2* Graph() { return m_pGraph; }

    // The start times the renderer received, in order.
    std::vector<REFERENCE_TIME> ReceivedStarts() const;
    // The stream ids (packet byte 0) the renderer received, in order.
    std::vector<int> ReceivedStreamIds() const;

private:
    IFilterGraph2* m_pGraph = nullptr;
    IMediaControl* m_pControl = nullptr;
    CMpeg4Mux* m_pMux = nullptr;
    CTestRenderer* m_pRenderer = nullptr;
    std::vector<CFeedSource*> m_Feeds;
    std::vector<CMpeg4MuxInputPin*> m_Inputs;
};
