// libFuzzer target: the sample path of the multiplexer in the host graph. One
// input builds a graph of one to four feed sources on the multiplexer's inputs
// (each with a media type from the data; an input that refuses it stays out) and
// a test renderer on its output, then plays a series of steps in queued or
// pass-through mode: samples of arbitrary sizes and times, some carrying a media
// type change, ends of stream, flushes, pauses and restarts in either mode, and
// spells without output buffers (the output allocator decommitted). The
// run ends in queued mode with an end of stream on every input, so that every
// accepted sample must have come out but those lost while no buffer could be had.
// Every sample the renderer received is checked by COutputCheck (see
// outputcheck.h), and after every step each input's queue must hold exactly its
// accepted samples that have not come out; a violation aborts.
//
// The target runs on one thread, so nothing can end a timed wait early: the
// pacing step of pass-through mode would only sleep out its time-out. The link
// wraps CEvent::Wait so that a timed wait returns at once with what the event
// holds (a wait for ever still waits).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "engine/queuedsample.h"
#include "fuzzmediatype.h"
#include "muxharness.h"
#include "outputcheck.h"
#include "stream/packet.h"

extern "C" bool __real__ZN6CEvent4WaitEj(CEvent* pEvent, DWORD dwMilliseconds);
extern "C" bool __wrap__ZN6CEvent4WaitEj(CEvent* pEvent, DWORD dwMilliseconds) {
    return __real__ZN6CEvent4WaitEj(pEvent, dwMilliseconds == INFINITE ? INFINITE : 0);
}

namespace {

const LONG kLargeFeedBuffer = 4000100;  // room for samples around the output buffer's limit
const int kMaxSteps = 64;
const int kMaxLargeSamples = 2;

void Require(bool condition) {
    if (!condition) std::abort();
}

// SAMPLE_PATH_TRACE=1 prints each step, for reading a finding.
const bool g_bTrace = std::getenv("SAMPLE_PATH_TRACE") != nullptr;

void Trace(const char* format, ...) {
    if (!g_bTrace) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void TraceType(const char* what, const CMediaType& mt) {
    Trace("  %s: major %08x subtype %08x format %08x, %u bytes\n", what, mt.majortype.Data1, mt.subtype.Data1,
          mt.formattype.Data1, mt.cbFormat);
}

struct Input {
    size_t feed;                 // the harness's feed index
    CMpeg4MuxInputPin* pPin;
    REFERENCE_TIME tNext = 0;    // start times of each input never go back (unless disordered)
};

class SamplePathRun {
public:
    explicit SamplePathRun(FuzzedDataProvider& fdp) : m_fdp(fdp) {}

    void Play() {
        if (!Build()) return;
        for (int step = 0; step < kMaxSteps && m_fdp.remaining_bytes() > 0; ++step) Step();
        Finish();
    }

private:
    bool Build() {
        m_bLargeBuffers = m_fdp.ConsumeIntegralInRange(0, 15) == 0;
        m_bDisordered = m_fdp.ConsumeIntegralInRange(0, 7) == 0;
        m_bQueued = m_fdp.ConsumeBool();
        Require(SUCCEEDED(m_Harness.ConnectOutput()));
        const int feeds = m_fdp.ConsumeIntegralInRange(1, 4);
        for (int i = 0; i < feeds; ++i) {
            const CMediaType mt = FuzzMediaType(m_fdp);
            TraceType("input type", mt);
            if (FAILED(m_Harness.AddInput(mt, m_bLargeBuffers ? kLargeFeedBuffer : 1 << 16))) {
                m_nFeeds++;
                continue;
            }
            Input input;
            input.feed = m_nFeeds++;
            input.pPin = m_Harness.Input(m_Inputs.size());
            input.tNext = m_fdp.ConsumeIntegral<int64_t>();
            m_Check.AddInput(static_cast<BYTE>(input.pPin->StreamId()));
            m_Inputs.push_back(input);
        }
        if (m_Inputs.empty()) return false;
        m_Check.SetConnectionType(m_Harness.Renderer()->MediaTypes().back());
        Require(SUCCEEDED(m_Harness.SetPassThrough(!m_bQueued)));
        Require(SUCCEEDED(m_Harness.Run()));
        m_Check.BeginRun(OrderChecked());
        Trace("%zu inputs, queued %d, disordered %d\n", m_Inputs.size(), m_bQueued, m_bDisordered);
        return true;
    }

    bool OrderChecked() const { return m_bQueued && !m_bDisordered; }

    void Step() {
        const size_t i = m_fdp.ConsumeIntegralInRange<size_t>(0, m_Inputs.size() - 1);
        switch (m_fdp.ConsumeIntegralInRange(0, 16)) {
        case 11:
            Trace("end of stream on input %zu\n", i);
            m_Harness.SendEndOfStream(m_Inputs[i].feed);
            break;
        case 12: Trace("flush input %zu\n", i); Flush(i); break;
        case 13: Restart(m_fdp.ConsumeBool() ? !m_bQueued : m_bQueued); Trace("restart, queued %d\n", m_bQueued); break;
        case 14: PauseOrRun(); Trace("paused %d\n", m_bPaused); break;
        case 15: Send(i, true); break;
        case 16: SetCommitted(m_bDecommitted); Trace("output allocator committed %d\n", !m_bDecommitted); break;
        default: Send(i, false); break;
        }
        m_Check.Take(*m_Harness.Renderer());
        CheckQueues();
    }

    // Every input's queue holds its accepted samples that have not come out; while
    // no output buffer can be had, those that left the queue are lost.
    void CheckQueues() {
        for (size_t i = 0; i < m_Inputs.size(); ++i) {
            size_t n = 0;
            for (const QueuedSample* p = m_Inputs[i].pPin->QueueHead(); p; p = p->next) ++n;
            CheckInvariant(n <= m_Check.Queued(i), "the queue holds only accepted samples");
            if (m_bDecommitted) m_Check.Lost(i, m_Check.Queued(i) - n);
            CheckInvariant(n == m_Check.Queued(i), "a queued sample leaves the queue only to be sent");
        }
    }

    void SetCommitted(bool bCommit) {
        IMemAllocator* pAlloc = nullptr;
        Require(m_Harness.Renderer()->InputPin()->GetAllocator(&pAlloc) == S_OK);
        Require(SUCCEEDED(bCommit ? pAlloc->Commit() : pAlloc->Decommit()));
        pAlloc->Release();
        m_bDecommitted = !bCommit;
    }

    REFERENCE_TIME NextStart(Input& input) {
        if (m_bDisordered) return m_fdp.ConsumeIntegral<int64_t>();
        uint64_t step = 0;
        switch (m_fdp.ConsumeIntegralInRange(0, 7)) {
        case 0: step = 0; break;
        case 1: step = m_fdp.ConsumeIntegral<uint64_t>(); break;
        case 2: step = m_fdp.ConsumeIntegralInRange<uint64_t>(0, 1ULL << 40); break;
        default: step = m_fdp.ConsumeIntegralInRange<uint64_t>(0, 4000000); break;
        }
        const uint64_t room = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) -
                              static_cast<uint64_t>(input.tNext);
        input.tNext = static_cast<int64_t>(static_cast<uint64_t>(input.tNext) + (step < room ? step : room));
        return input.tNext;
    }

    std::vector<BYTE> Payload(const Input& input) {
        if (m_bLargeBuffers && m_nLargeSamples < kMaxLargeSamples && m_fdp.ConsumeIntegralInRange(0, 7) == 0) {
            ++m_nLargeSamples;
            // Around the largest payload that fits one output buffer with the head.
            const LONG cbHead = static_cast<LONG>(PacketLength(0, input.pPin->Format().TimeBlock() != FALSE));
            const LONG cbLimit = m_Harness.Mux()->OutputPin()->BufferSize() - cbHead;
            const LONG cb = cbLimit + m_fdp.ConsumeIntegralInRange<LONG>(-1, 1);
            return std::vector<BYTE>(static_cast<size_t>(cb > 0 ? cb : 0), m_fdp.ConsumeIntegral<BYTE>());
        }
        return m_fdp.ConsumeBytes<BYTE>(m_fdp.ConsumeIntegralInRange<size_t>(0, 64));
    }

    void Send(size_t i, bool bTypeChange) {
        Input& input = m_Inputs[i];
        FeedSample s;
        s.tStart = NextStart(input);
        s.tStop = static_cast<int64_t>(static_cast<uint64_t>(s.tStart) + m_fdp.ConsumeIntegral<uint64_t>() % 8000000);
        if (m_fdp.ConsumeIntegralInRange(0, 15) == 0) s.tStop = m_fdp.ConsumeIntegral<int64_t>();
        s.bHasTime = m_fdp.ConsumeIntegralInRange(0, 31) != 0;
        s.bHasMediaTime = m_fdp.ConsumeBool();
        s.llMediaStart = m_fdp.ConsumeIntegral<int64_t>();
        s.llMediaStop = m_fdp.ConsumeIntegral<int64_t>();
        s.bSyncPoint = m_fdp.ConsumeBool();
        CMediaType mt;
        if (bTypeChange || m_fdp.ConsumeIntegralInRange(0, 31) == 0) {
            mt = FuzzMediaType(m_fdp);
            s.pMediaType = &mt;
        }
        s.bytes = Payload(input);
        if (s.pMediaType) TraceType("type change", mt);
        const HRESULT hr = m_Harness.Send(input.feed, s);
        Trace("send input %zu start %lld stop %lld %zu bytes: %08x, time block %d rate %u\n", i,
              static_cast<long long>(s.tStart), static_cast<long long>(s.tStop), s.bytes.size(),
              static_cast<unsigned>(hr), input.pPin->Format().TimeBlock(), input.pPin->Format().Rate());
        if (hr != S_OK) return;
        m_Check.Expect(i, Expected(input, s), m_bQueued);
        if (!m_bQueued) {
            m_Check.Take(*m_Harness.Renderer());
            CheckInvariant(m_Check.Direct(i) == 0 && m_Check.Queued(i) == 0,
                           "pass-through mode delivers an accepted sample at once, after its input's queued ones");
        }
    }

    // The sample framed with the format its input holds after taking it in.
    static ExpectedPacket Expected(const Input& input, const FeedSample& s) {
        const CInputFormat& format = input.pPin->Format();
        ExpectedPacket e;
        e.bTimeBlock = format.TimeBlock() != FALSE;
        const DWORD scale = format.VideoFormat() || format.WaveFormat() ? format.Rate() : MUX_DEFAULT_TIME_SCALE;
        e.packet.resize(PacketLength(s.bytes.size(), e.bTimeBlock));
        size_t cb = 0;
        Require(SUCCEEDED(WritePacket(e.packet.data(), e.packet.size(), input.pPin->StreamId(), e.bTimeBlock,
                                      ComputeTimeValue(scale, s.tStart), s.bytes.data(), s.bytes.size(), &cb)));
        e.tStart = s.tStart;
        e.tStop = s.tStop;
        e.bSyncPoint = s.bSyncPoint;
        return e;
    }

    void Flush(size_t i) {
        CFeedSourcePin* pPin = m_Harness.Feed(m_Inputs[i].feed)->OutputPin();
        pPin->DeliverBeginFlush();
        pPin->DeliverEndFlush();
        m_Check.Take(*m_Harness.Renderer());
        m_Check.Flushed(i);
        m_Check.BeginRun(OrderChecked());
    }

    void Restart(bool bQueued) {
        Require(SUCCEEDED(m_Harness.Stop()));
        // The stop disposes of every queue, as an end of flush does.
        m_Check.Take(*m_Harness.Renderer());
        for (size_t i = 0; i < m_Inputs.size(); ++i) m_Check.Flushed(i);
        m_bQueued = bQueued;
        Require(SUCCEEDED(m_Harness.SetPassThrough(!m_bQueued)));
        Require(SUCCEEDED(m_Harness.Run()));
        m_bPaused = false;
        m_bDecommitted = false;  // running again commits the allocator
        m_Check.BeginRun(OrderChecked());
    }

    void PauseOrRun() {
        Require(SUCCEEDED(m_bPaused ? m_Harness.Run() : m_Harness.Pause()));
        m_bPaused = !m_bPaused;
    }

    // Queued mode and an end of stream on every input: nothing may stay behind.
    void Finish() {
        Restart(true);
        for (const Input& input : m_Inputs) m_Harness.SendEndOfStream(input.feed);
        m_Check.Take(*m_Harness.Renderer());
        for (size_t i = 0; i < m_Inputs.size(); ++i)
            CheckInvariant(m_Check.Queued(i) == 0, "every accepted sample leaves by the end of stream");
    }

    FuzzedDataProvider& m_fdp;
    MuxHarness m_Harness;
    COutputCheck m_Check;
    std::vector<Input> m_Inputs;
    size_t m_nFeeds = 0;
    int m_nLargeSamples = 0;
    bool m_bLargeBuffers = false;
    bool m_bDisordered = false;
    bool m_bQueued = true;
    bool m_bPaused = false;
    bool m_bDecommitted = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    SamplePathRun(fdp).Play();
    return 0;
}
