// The multiplexer's per-packet cost in queued and pass-through mode, for several
// payload sizes and input counts, beside libavformat's interleaver on the same
// packet sequence and beside two reference loops, all in one run.
//
// Each case runs kPairs pairs; a pair times one batch of the multiplexer and one of
// libavformat (alternating which goes first), then memcpy, the bare framing loop and the
// locked framing loop over as many packets. A batch is long enough that the faster of
// the two sides takes at least kMinBatchSeconds (several scheduler slices), and the
// allocator's thresholds are fixed at start-up, so that both sides run with the same
// allocator behaviour in every run. The counters are medians over the pairs:
//   ns/packet, bytes/s        the multiplexer: feed protocol + Receive + framing +
//                             delivery to a null renderer; payload copied by the
//                             multiplexer only (once in pass-through mode; in queued
//                             mode into the queue record and then into the output
//                             buffer, as every packet here waits for the next input)
//   lavf_ns/packet            av_new_packet + one memcpy of the payload +
//                             av_interleaved_write_frame into the null muxer
//   vs_lavf                   multiplexer ns/packet over libavformat's, pair by pair
//   vs_memcpy                 the time of as many memcpy passes as the multiplexer
//                             makes (two per packet queued on several inputs, one
//                             queued on one input or passed through) over the
//                             multiplexer's time: 1 is the copying's limit
//   vs_bare                   multiplexer ns/packet over the bare framing loop's
//   vs_locked                 multiplexer ns/packet over the locked framing loop's:
//                             the bare loop with the six uncontended atomic
//                             read-modify-writes per packet that the sample protocol
//                             needs in any thread-safe form (two buffer pools' get
//                             and give-back, the receive lock)
//   allocs/packet, lavf_allocs/packet   heap allocations per packet (malloc family)
// and, over all pairs, each side's
//   faults/packet, lavf_faults/packet   page faults per packet
//   ivcsw/packet, lavf_ivcsw/packet     involuntary context switches per packet
//   disturbed_pairs           pairs in which either side had a fault or a switch: their
//                             times are suspect
// Run pinned to one core: taskset -c 2 ./build/native/bench/mux_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "allocationcount.h"
#include "allocatorsettings.h"
#include "benchgraph.h"
#include "lavfpeer.h"
#include "processusage.h"
#include "referenceloops.h"

namespace {

constexpr int kPairs = 15;
constexpr double kMinBatchSeconds = 0.05;
constexpr REFERENCE_TIME kDuration = 1000;  // 100 us per packet: pacing never waits

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds for a first batch: about 64 MiB of payload, within [128, 30000] packets.
size_t FirstBatchRounds(size_t cbPayload, int nInputs) {
    size_t n = (size_t{64} << 20) / cbPayload;
    n = std::clamp<size_t>(n, 128, 30000);
    return std::max<size_t>(1, n / static_cast<size_t>(nInputs));
}

void AddUsage(ProcessUsage* pTotal, const ProcessUsage& part) {
    pTotal->nFaults += part.nFaults;
    pTotal->nSwitches += part.nSwitches;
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
    size_t nRounds = FirstBatchRounds(cbPayload, nInputs);
    REFERENCE_TIME tMux = 0, tLavf = 0;
    bool bFailed = false;
    long long nMuxAllocations = 0, nLavfAllocations = 0;
    ProcessUsage muxUsage, lavfUsage;
    // Times one batch, counting its allocations and its usage.
    auto timed = [](auto&& run, long long* pnAllocations, ProcessUsage* pUsage) {
        const long long n0 = AllocationCount();
        const ProcessUsage before = ProcessUsageNow();
        const double s = Seconds(run);
        *pUsage = UsageBetween(before, ProcessUsageNow());
        *pnAllocations += AllocationCount() - n0;
        return s;
    };
    auto runMux = [&] {
        for (size_t r = 0; r < nRounds && !bFailed; ++r, tMux += kDuration) bFailed = !graph.Round(tMux, kDuration);
    };
    auto runLavf = [&] {
        for (size_t r = 0; r < nRounds && !bFailed; ++r, tLavf += kDuration) bFailed = !peer.Round(tLavf, kDuration);
    };
    // Batches of each to warm caches and allocators up, doubled until the faster
    // side takes kMinBatchSeconds.
    for (;;) {
        const double sMux = Seconds(runMux), sLavf = Seconds(runLavf);
        if (bFailed || std::min(sMux, sLavf) >= kMinBatchSeconds) break;
        nRounds *= 2;
    }
    const size_t nPackets = nRounds * static_cast<size_t>(nInputs);
    // Queued, a packet waits for the next input's (two copies) unless it is the only input.
    const double nMemcpyPasses = bPassThrough || nInputs == 1 ? 1 : 2;

    std::vector<double> muxNs, lavfNs, vsLavf, vsMemcpy, vsBare, vsLocked;
    int iPair = 0;
    int nDisturbed = 0;
    for (auto _ : state) {
        double sMux = 0, sLavf = 0;
        ProcessUsage muxPair, lavfPair;
        if (iPair % 2 == 0) {
            sMux = timed(runMux, &nMuxAllocations, &muxPair);
            sLavf = timed(runLavf, &nLavfAllocations, &lavfPair);
        } else {
            sLavf = timed(runLavf, &nLavfAllocations, &lavfPair);
            sMux = timed(runMux, &nMuxAllocations, &muxPair);
        }
        if (muxPair.nFaults || muxPair.nSwitches || lavfPair.nFaults || lavfPair.nSwitches) ++nDisturbed;
        AddUsage(&muxUsage, muxPair);
        AddUsage(&lavfUsage, lavfPair);
        const double sMemcpy = TimeMemcpy(cbPayload, nPackets);
        const double sBare = TimeBareLoop(cbPayload, nPackets);
        const double sLocked = TimeLockedLoop(cbPayload, nPackets);
        muxNs.push_back(sMux * 1e9 / static_cast<double>(nPackets));
        lavfNs.push_back(sLavf * 1e9 / static_cast<double>(nPackets));
        vsLavf.push_back(sMux / sLavf);
        vsMemcpy.push_back(nMemcpyPasses * sMemcpy / sMux);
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
    state.counters["faults/packet"] = static_cast<double>(muxUsage.nFaults) / nSent;
    state.counters["lavf_faults/packet"] = static_cast<double>(lavfUsage.nFaults) / nSent;
    state.counters["ivcsw/packet"] = static_cast<double>(muxUsage.nSwitches) / nSent;
    state.counters["lavf_ivcsw/packet"] = static_cast<double>(lavfUsage.nSwitches) / nSent;
    state.counters["disturbed_pairs"] = nDisturbed;
}

void Sweep(benchmark::internal::Benchmark* b) {
    for (int inputs : {1, 2, 8, 32})
        for (int payload : {64, 4096, 65536, 1 << 20}) b->Args({inputs, payload});
    b->ArgNames({"inputs", "payload"})->Iterations(kPairs)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Mux, Queued, false)->Apply(Sweep);
BENCHMARK_CAPTURE(BM_Mux, PassThrough, true)->Apply(Sweep);

}  // namespace

int main(int argc, char** argv) {
    if (!PinAllocatorSettings()) {
        std::fprintf(stderr, "mux_bench: glibc refused the allocator settings\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
