// The harness graph: built in the constructor, torn down in the destructor.
#include "muxharness.h"

#include <cstdlib>
#include <cstdio>

namespace {
// Builds a graph holding one multiplexer and one renderer, then lets a test attach feeds, change
// the graph's state and push samples by input index. Setup failures abort the process through this
// function, as a constructor has no result to return, while later steps return their HRESULT to
// the test. Results are read from the renderer's record of received samples.
void Require(bool bOk, const char* what) {
    if (!bOk) {
        std::fprintf(stderr, "test harness: %s failed\n", what);
        std::abort();
    }
}
}  // namespace

MuxHarness::MuxHarness() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                  reinterpret_cast<void**>(&m_pGraph));
    Require(SUCCEEDED(hr), "creating the filter graph");
    m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
    hr = S_OK;
    m_pMux = static_cast<CMpeg4Mux*>(CMpeg4Mux::CreateInstance(nullptr, &hr));
    Require(m_pMux && SUCCEEDED(hr), "creating the multiplexer");
    // The harness calls the multiplexer and the renderer directly, so it holds its own reference
    // to each beside the graph's; the destructor gives them back.
    m_pMux->NonDelegatingAddRef();
    m_pRenderer = new CTestRenderer();
    m_pRenderer->NonDelegatingAddRef();
    Require(SUCCEEDED(m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pMux), L"mux")), "adding the multiplexer");
    Require(SUCCEEDED(m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pRenderer), L"renderer")), "adding the renderer");
}

MuxHarness::~MuxHarness() {
    if (m_pControl) {
        // Streaming is stopped before anything is released.
        m_pControl->Stop();
        m_pControl->Release();
    }
    // The graph disconnects and releases every filter it holds.
    m_pGraph->Release();
    // These references come after the graph's release, so the filters are still alive while the
    // graph lets go of them.
    for (CFeedSource* pFeed : m_Feeds) pFeed->NonDelegatingRelease();
    m_pRenderer->NonDelegatingRelease();
    m_pMux->NonDelegatingRelease();
}

HRESULT MuxHarness::AddInput(const AM_MEDIA_TYPE& mt, LONG cbBuffer) {
    CFeedSource* pFeed = new CFeedSource(mt, cbBuffer);
    pFeed->NonDelegatingAddRef();
    // Stored before anything can fail, so that the destructor releases the feed even when adding
    // or connecting it does not succeed.
    m_Feeds.push_back(pFeed);
    HRESULT hr = m_pGraph->AddFilter(static_cast<IBaseFilter*>(pFeed), L"feed");
    if (FAILED(hr)) return hr;
    CMpeg4MuxInputPin* pFree = nullptr;
    // Takes the first unconnected input. The pin count is read again on each pass, and pFree is a
    // plain pointer without a reference of its own.
    for (int i = 0; i < m_pMux->InputPinCount() && !pFree; ++i)
        if (!m_pMux->GetInputPin(i)->IsConnected()) pFree = m_pMux->GetInputPin(i);
    if (!pFree) return E_FAIL;
    hr = m_pGraph->ConnectDirect(static_cast<IPin*>(pFeed->OutputPin()), static_cast<IPin*>(pFree), nullptr);
    if (SUCCEEDED(hr)) m_Inputs.push_back(pFree);
    return hr;
}

HRESULT MuxHarness::ConnectOutput() {
    return m_pGraph->ConnectDirect(static_cast<IPin*>(m_pMux->OutputPin()),
                                   static_cast<IPin*>(m_pRenderer->InputPin()), nullptr);
}

HRESULT MuxHarness::Run() { return m_pControl->Run(); }
HRESULT MuxHarness::Pause() { return m_pControl->Pause(); }
HRESULT MuxHarness::Stop() { return m_pControl->Stop(); }

HRESULT MuxHarness::Send(size_t i, REFERENCE_TIME tStart, std::vector<BYTE> bytes) {
    FeedSample s;
    s.bytes = std::move(bytes);
    s.tStart = tStart;
    // The shortest span, one 100 ns unit, as tests using this overload choose only the start:
    // tStart 500 gives 500 to 501.
    s.tStop = tStart + 1;
    s.bSyncPoint = true;
    return Send(i, s);
}

std::vector<REFERENCE_TIME> MuxHarness::ReceivedStarts() const {
    std::vector<REFERENCE_TIME> starts;
    for (const TestSample& s : m_pRenderer->ReceivedSamples()) starts.push_back(s.tStart);
    return starts;
}

std::vector<int> MuxHarness::ReceivedStreamIds() const {
    std::vector<int> ids;
    // The first byte of a packet is taken as its stream id. An empty sample gives -1, which no
    // byte value can equal, so the list keeps one entry per sample.
    for (const TestSample& s : m_pRenderer->ReceivedSamples()) ids.push_back(s.bytes.empty() ? -1 : s.bytes[0]);
    return ids;
}
