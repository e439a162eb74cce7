// The benchmark's graph: feeds, the multiplexer and the null renderer.
#include "benchgraph.h"

#include <cstring>

#include "feedsource.h"
#include "filter/mpeg4mux.h"
#include "nullrenderer.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

// Builds and runs a graph of feeds, multiplexer and null renderer, then pushes samples through it
// on the caller's thread. The constructor returns at the first failure, leaving m_bOk false and
// whatever it had obtained for the destructor to release. PrimeFeed fills the feed buffers once,
// and Round relies on that: it sets only a sample's length and times, never its bytes. Check Ok()
// before the first Round.
CBenchGraph::CBenchGraph(int nInputs, LONG cbPayload, bool bPassThrough) : m_cbPayload(cbPayload) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                  reinterpret_cast<void**>(&m_pGraph));
    if (FAILED(hr)) return;
    m_pMux = static_cast<CMpeg4Mux*>(CMpeg4Mux::CreateInstance(nullptr, &hr));
    if (!m_pMux) return;
    // This reference is separate from the graph's own, so the raw pointer stays usable until the
    // destructor gives it back.
    m_pMux->NonDelegatingAddRef();
    m_pSink = new CNullRenderer();
    m_pSink->NonDelegatingAddRef();
    m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pMux), L"mux");
    m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pSink), L"sink");
    // No time block: every packet is the 2-byte head and the payload.
    const CMediaType mt = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1, 48000);
    for (int i = 0; i < nInputs; ++i) {
        CFeedSource* pFeed = new CFeedSource(mt, cbPayload);
        pFeed->NonDelegatingAddRef();
        m_Feeds.push_back(pFeed);
        m_pGraph->AddFilter(static_cast<IBaseFilter*>(pFeed), nullptr);
        hr = m_pGraph->ConnectDirect(static_cast<IPin*>(pFeed->OutputPin()),
                                     static_cast<IPin*>(m_pMux->GetInputPin(i)), nullptr);
        if (FAILED(hr)) return;
    }
    hr = m_pGraph->ConnectDirect(static_cast<IPin*>(m_pMux->OutputPin()), static_cast<IPin*>(m_pSink->InputPin()),
                                 nullptr);
    if (FAILED(hr)) return;
    m_pMux->SetPassThrough(bPassThrough ? 1 : 0);
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl)))) return;
    if (FAILED(m_pControl->Run())) return;
    // Priming follows Run because an allocator hands out buffers only once it is committed, which
    // happens as the pins go active.
    for (CFeedSource* pFeed : m_Feeds)
        if (!PrimeFeed(pFeed)) return;
    m_bOk = true;
}

CBenchGraph::~CBenchGraph() {
    // Streaming ends before the graph and the filters lose their references.
    if (m_pControl) {
        m_pControl->Stop();
        m_pControl->Release();
    }
    if (m_pGraph) m_pGraph->Release();
    for (CFeedSource* pFeed : m_Feeds) pFeed->NonDelegatingRelease();
    if (m_pSink) m_pSink->NonDelegatingRelease();
    if (m_pMux) m_pMux->NonDelegatingRelease();
}

bool CBenchGraph::PrimeFeed(CFeedSource* pFeed) {
    std::vector<IMediaSample*> samples;
    for (;;) {
        IMediaSample* pSample = nullptr;
        IMemAllocator* pAllocator = pFeed->OutputPin()->Allocator();
        // Every sample is held until the pool is empty, so each call yields a different buffer;
        // AM_GBF_NOWAIT turns the empty pool into the loop's end instead of a wait.
        if (!pAllocator || pAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK) break;
        samples.push_back(pSample);
    }
    bool bOk = !samples.empty();
    for (IMediaSample* pSample : samples) {
        BYTE* pBuffer = nullptr;
        // A short buffer fails the priming, but the loop goes on so that every held sample returns
        // to the pool.
        if (FAILED(pSample->GetPointer(&pBuffer)) || pSample->GetSize() < m_cbPayload)
            bOk = false;
        else
            std::memset(pBuffer, 0xA5, static_cast<size_t>(m_cbPayload));
        pSample->Release();
    }
    return bOk;
}

bool CBenchGraph::Round(REFERENCE_TIME tStart, REFERENCE_TIME tDuration) {
    for (CFeedSource* pFeed : m_Feeds) {
        CFeedSourcePin* pPin = pFeed->OutputPin();
        IMediaSample* pSample = nullptr;
        if (FAILED(pPin->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0))) return false;
        // A fresh buffer has no times, flags or type; its bytes are the payload.
        REFERENCE_TIME tStop = tStart + tDuration;
        pSample->SetActualDataLength(m_cbPayload);
        pSample->SetTime(&tStart, &tStop);
        const HRESULT hr = pPin->Deliver(pSample);
        // Released before the result is tested, so a refused sample goes back to its pool too.
        pSample->Release();
        // S_FALSE is a success code that still means the sample was not accepted, hence the
        // comparison with S_OK.
        if (hr != S_OK) return false;
    }
    return true;
}
