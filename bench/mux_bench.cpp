// Throughput of the multiplexer's sample path in queued and pass-through mode, for
// several payload sizes and input counts, each beside a plain memcpy of the same
// bytes measured in the same run ("vs_memcpy" is mux bytes/s over memcpy bytes/s).
// One thread feeds the inputs round robin with growing start times, so pacing
// never waits and the drain sends every round.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <cstring>
#include <memory>
#include <vector>

#include "feedsource.h"
#include "filter/mpeg4mux.h"
#include "nullrenderer.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"

// Every allocation of the process is counted, so that the benchmark can report
// allocations per packet on the sample path.
std::atomic<long long> g_nAllocations{0};

// The replacements pair malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t cb) {
    ++g_nAllocations;
    if (void* p = std::malloc(cb ? cb : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t cb) { return operator new(cb); }
void* operator new(size_t cb, const std::nothrow_t&) noexcept {
    ++g_nAllocations;
    return std::malloc(cb ? cb : 1);
}
void* operator new[](size_t cb, const std::nothrow_t& tag) noexcept { return operator new(cb, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

class BenchGraph {
public:
    BenchGraph(int nInputs, LONG cbPayload, bool bPassThrough) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                         reinterpret_cast<void**>(&m_pGraph));
        HRESULT hr = S_OK;
        m_pMux = static_cast<CMpeg4Mux*>(CMpeg4Mux::CreateInstance(nullptr, &hr));
        m_pMux->NonDelegatingAddRef();
        m_pSink = new CNullRenderer();
        m_pSink->NonDelegatingAddRef();
        m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pMux), L"mux");
        m_pGraph->AddFilter(static_cast<IBaseFilter*>(m_pSink), L"sink");
        const CMediaType mt = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 48000);
        for (int i = 0; i < nInputs; ++i) {
            CFeedSource* pFeed = new CFeedSource(mt, cbPayload);
            pFeed->NonDelegatingAddRef();
            m_Feeds.push_back(pFeed);
            m_pGraph->AddFilter(static_cast<IBaseFilter*>(pFeed), nullptr);
            m_pGraph->ConnectDirect(static_cast<IPin*>(pFeed->OutputPin()),
                                    static_cast<IPin*>(m_pMux->GetInputPin(i)), nullptr);
        }
        m_pGraph->ConnectDirect(static_cast<IPin*>(m_pMux->OutputPin()), static_cast<IPin*>(m_pSink->InputPin()),
                                nullptr);
        m_pMux->SetPassThrough(bPassThrough ? 1 : 0);
        m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
        m_pControl->Run();
    }
    ~BenchGraph() {
        m_pControl->Stop();
        m_pControl->Release();
        m_pGraph->Release();
        for (CFeedSource* pFeed : m_Feeds) pFeed->NonDelegatingRelease();
        m_pSink->NonDelegatingRelease();
        m_pMux->NonDelegatingRelease();
    }
    std::vector<CFeedSource*>& Feeds() { return m_Feeds; }
    CNullRenderer* Sink() { return m_pSink; }

private:
    IFilterGraph2* m_pGraph = nullptr;
    IMediaControl* m_pControl = nullptr;
    CMpeg4Mux* m_pMux = nullptr;
    CNullRenderer* m_pSink = nullptr;
    std::vector<CFeedSource*> m_Feeds;
};

// Bytes per second of memcpy over the same payload size and total. Source and
// destination sit in one block, 2 KiB apart modulo 4 KiB, so that the copy does not
// hit the 4 KiB aliasing slow path of some CPUs.
double MemcpyRate(size_t cbPayload, size_t nCopies) {
    std::vector<BYTE> block(2 * cbPayload + 8192, 0x5A);
    BYTE* src = block.data();
    BYTE* dst = block.data() + ((cbPayload + 4095) / 4096) * 4096 + 2048;
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < nCopies; ++i) {
        std::memcpy(dst, src, cbPayload);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return seconds > 0 ? static_cast<double>(cbPayload) * static_cast<double>(nCopies) / seconds : 0;
}

void BM_Mux(benchmark::State& state, bool bPassThrough) {
    const int nInputs = static_cast<int>(state.range(0));
    const size_t cbPayload = static_cast<size_t>(state.range(1));
    BenchGraph graph(nInputs, static_cast<LONG>(cbPayload), bPassThrough);
    FeedSample sample;
    sample.bytes.assign(cbPayload, 0xA5);
    REFERENCE_TIME t = 0;
    size_t nSent = 0;
    const long long nAllocationsBefore = g_nAllocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (CFeedSource* pFeed : graph.Feeds()) {
            sample.tStart = t;
            sample.tStop = t + 1000;
            if (pFeed->Send(sample) != S_OK) state.SkipWithError("Receive failed");
        }
        t += 1000;
        nSent += graph.Feeds().size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long long nAllocations = g_nAllocations.load() - nAllocationsBefore;
    state.SetBytesProcessed(static_cast<int64_t>(nSent * cbPayload));
    state.SetItemsProcessed(static_cast<int64_t>(nSent));
    const double muxRate = seconds > 0 ? static_cast<double>(nSent * cbPayload) / seconds : 0;
    const double memcpyRate = MemcpyRate(cbPayload, nSent);
    state.counters["memcpy_B/s"] = memcpyRate;
    state.counters["vs_memcpy"] = memcpyRate > 0 ? muxRate / memcpyRate : 0;
    state.counters["allocs/packet"] = nSent ? static_cast<double>(nAllocations) / static_cast<double>(nSent) : 0;
    state.counters["ns/packet"] = nSent ? seconds * 1e9 / static_cast<double>(nSent) : 0;
}

void Sweep(benchmark::internal::Benchmark* b) {
    for (int inputs : {1, 2, 8, 32})
        for (int payload : {64, 4096, 65536, 1 << 20}) b->Args({inputs, payload});
}

BENCHMARK_CAPTURE(BM_Mux, Queued, false)->Apply(Sweep)->ArgNames({"inputs", "payload"});
BENCHMARK_CAPTURE(BM_Mux, PassThrough, true)->Apply(Sweep)->ArgNames({"inputs", "payload"});

}  // namespace

BENCHMARK_MAIN();
