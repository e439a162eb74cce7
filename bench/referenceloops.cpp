// Reference loops: memcpy and bare framing.
#include "referenceloops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/spinlock.h"
#include "platform/sync.h"

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Packet buffers of the bare loop's ring.
constexpr size_t kRing = 8;

// The bare framing loop; lock(frame) runs around each packet's framing.
template <typename Lock>
double TimeFraming(size_t cbPayload, size_t nPackets, Lock lock) {
    static std::vector<uint8_t> payload, ring;
    payload.assign(cbPayload, 0xA5);
    const size_t cbPacket = cbPayload + 2;
    ring.assign(kRing * cbPacket, 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < nPackets; ++i) {
        uint8_t* p = ring.data() + (i % kRing) * cbPacket;
        lock([&] {
            p[0] = static_cast<uint8_t>(i & 0x1F);
            p[1] = 0;
            std::memcpy(p + 2, payload.data(), cbPayload);
        });
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    return Since(t0);
}

// Lock objects apart from each other, as in separate objects.
struct alignas(64) PaddedSpinLock {
    CSpinLock lock;
};

}  // namespace

double TimeMemcpy(size_t cbPayload, size_t nPackets) {
    // Source and destination in one block, 2 KiB apart modulo 4 KiB, so that the
    // copy does not hit the 4 KiB aliasing slow path of some CPUs.
    static std::vector<uint8_t> block;
    block.assign(2 * cbPayload + 8192, 0x5A);
    uint8_t* src = block.data();
    uint8_t* dst = block.data() + ((cbPayload + 4095) / 4096) * 4096 + 2048;
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < nPackets; ++i) {
        std::memcpy(dst, src, cbPayload);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    return Since(t0);
}

double TimeBareLoop(size_t cbPayload, size_t nPackets) {
    return TimeFraming(cbPayload, nPackets, [](auto&& frame) { frame(); });
}

double TimeLockedLoop(size_t cbPayload, size_t nPackets) {
    static PaddedSpinLock feedPool, outputPool;
    static CCritSec receiveLock;
    auto takeAndGive = [](PaddedSpinLock& pool) {
        pool.lock.Lock();
        pool.lock.Unlock();
    };
    return TimeFraming(cbPayload, nPackets, [&](auto&& frame) {
        takeAndGive(feedPool);  // the feed's buffer
        {
            CAutoLock lock(&receiveLock);
            takeAndGive(outputPool);  // the output buffer
            frame();
            takeAndGive(outputPool);  // the output buffer back from the renderer
        }
        takeAndGive(feedPool);  // the feed's buffer back
    });
}
