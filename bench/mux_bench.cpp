// The multiplexer's per-packet cost in queued and pass-through mode, for several
// payload sizes and input counts, beside libavformat's interleaver on the same
// packet sequence and beside two reference loops, all in one run.
//
// Each case runs kPairs pairs; a pair times one batch of the multiplexer and one of
// libavformat (alternating which goes first), then memcpy, the bare framing loop and the
// locked framing loop over as many packets. The counters are medians over the pairs:
//   ns/packet, bytes/s        the multiplexer: feed protocol + Receive + framing +
//                             delivery to a null renderer; payload copied by the
//                             multiplexer only (once in pass-through mode; in queued
//                             mode into the queue record and then into the output
//                             buffer, as every packet here waits for the next input)
//   lavf_ns/packet            av_new_packet + one memcpy of the payload +
//                             av_interleaved_write_frame into the null muxer
//   vs_lavf                   multiplexer ns/packet over libavformat's, pair by pair
//   vs_memcpy                 multiplexer bytes/s over memcpy bytes/s
//   vs_bare                   multiplexer ns/packet over the bare framing loop's
//   vs_locked                 multiplexer ns/packet over the locked framing loop's:
//                             the bare loop with the six uncontended atomic
//                             read-modify-writes per packet that the sample protocol
//                             needs in any thread-safe form (two buffer pools' get
//                             and give-back, the receive lock)
//   allocs/packet, lavf_allocs/packet   heap allocations per packet (malloc family)
// Run pinned to one core: taskset -c 2 ./build/native/bench/mux_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "allocationcount.h"
#include "benchgraph.h"
#include "lavfpeer.h"
#include "referenceloops.h"

namespace {

constexpr int kPairs = 15;
constexpr REFERENCE_TIME kDuration = 1000;  // 100 us per packet: pacing never waits

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Packets per batch: about 64 MiB of payload, within [128, 30000], whole rounds.
size_t BatchPackets(size_t cbPayload, int nInputs) {
    size_t n = (size_t{64} << 20) / cbPayload;
    n = std::clamp<size_t>(n, 128, 30000);
    const size_t nRounds = std::max<size_t>(1, n / static_cast<size_t>(nInputs));
    return nRounds * static_cast<size_t>(nInputs);
}

template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Mux(benchmark::State& state, bool bPassThrough) {
    const int nInputs = static_cast<int>(state.range(0));
    const size_t cbPayload = static_cast<size_t>(state.range(1));
    CBenchGraph graph(nInputs, static_cast<LONG>(cbPayload), bPassThrough);
    CLavfPeer peer(nInputs, cbPayload);
    if (!graph.Ok() || !peer.Ok()) {
        state.SkipWithError(graph.Ok() ? "libavformat's null muxer did not open" : "the graph did not run");
        return;
    }
    const size_t nPackets = BatchPackets(cbPayload, nInputs);
    const size_t nRounds = nPackets / static_cast<size_t>(nInputs);
    REFERENCE_TIME tMux = 0, tLavf = 0;
    bool bFailed = false;
    long long nMuxAllocations = 0, nLavfAllocations = 0;
    auto runMux = [&] {
        const long long n0 = AllocationCount();
        for (size_t r = 0; r < nRounds && !bFailed; ++r, tMux += kDuration) bFailed = !graph.Round(tMux, kDuration);
        nMuxAllocations += AllocationCount() - n0;
    };
    auto runLavf = [&] {
        const long long n0 = AllocationCount();
        for (size_t r = 0; r < nRounds && !bFailed; ++r, tLavf += kDuration) bFailed = !peer.Round(tLavf, kDuration);
        nLavfAllocations += AllocationCount() - n0;
    };
    // One batch of each to warm caches and allocators up.
    runMux();
    runLavf();
    nMuxAllocations = nLavfAllocations = 0;

    std::vector<double> muxNs, lavfNs, vsLavf, vsMemcpy, vsBare, vsLocked;
    int iPair = 0;
    for (auto _ : state) {
        double sMux = 0, sLavf = 0;
        if (iPair % 2 == 0) {
            sMux = Seconds(runMux);
            sLavf = Seconds(runLavf);
        } else {
            sLavf = Seconds(runLavf);
            sMux = Seconds(runMux);
        }
        const double sMemcpy = TimeMemcpy(cbPayload, nPackets);
        const double sBare = TimeBareLoop(cbPayload, nPackets);
        const double sLocked = TimeLockedLoop(cbPayload, nPackets);
        muxNs.push_back(sMux * 1e9 / static_cast<double>(nPackets));
        lavfNs.push_back(sLavf * 1e9 / static_cast<double>(nPackets));
        vsLavf.push_back(sMux / sLavf);
        vsMemcpy.push_back(sMemcpy / sMux);
        vsBare.push_back(sMux / sBare);
        vsLocked.push_back(sMux / sLocked);
        ++iPair;
    }
    if (bFailed) {
        state.SkipWithError("a packet was refused");
        return;
    }
    const double nSent = static_cast<double>(nPackets) * iPair;
    const double muxMedian = Median(muxNs), lavfMedian = Median(lavfNs);
    state.counters["ns/packet"] = muxMedian;
    state.counters["bytes/s"] = static_cast<double>(cbPayload) * 1e9 / muxMedian;
    state.counters["lavf_ns/packet"] = lavfMedian;
    state.counters["lavf_bytes/s"] = static_cast<double>(cbPayload) * 1e9 / lavfMedian;
    state.counters["vs_lavf"] = Median(vsLavf);
    state.counters["vs_memcpy"] = Median(vsMemcpy);
    state.counters["vs_bare"] = Median(vsBare);
    state.counters["vs_locked"] = Median(vsLocked);
    state.counters["allocs/packet"] = static_cast<double>(nMuxAllocations) / nSent;
    state.counters["lavf_allocs/packet"] = static_cast<double>(nLavfAllocations) / nSent;
}

void Sweep(benchmark::internal::Benchmark* b) {
    for (int inputs : {1, 2, 8, 32})
        for (int payload : {64, 4096, 65536, 1 << 20}) b->Args({inputs, payload});
    b->ArgNames({"inputs", "payload"})->Iterations(kPairs)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Mux, Queued, false)->Apply(Sweep);
BENCHMARK_CAPTURE(BM_Mux, PassThrough, true)->Apply(Sweep);

}  // namespace

BENCHMARK_MAIN();
