// The path of one queued sample, for scripts/trace-sample-path: two inputs in
// queued mode, a few rounds to warm up, then input 2 queues a packet and input 1
// sends an earlier one, which its own Receive queues and the drain sends. Every
// instrumented function entered and left during that Receive is printed as
// "E|X <offset in the executable>".
#include <dlfcn.h>

#include <cstdio>

#include "muxharness.h"
#include "testmediatypes.h"
#include "tracedguids.h"  // the module ids, wherever the traced revision keeps them

namespace {
bool g_bOn = false;  // recording; set around the traced Receive only
struct Ev { bool enter; void* fn; };
Ev g_ev[200000];
size_t g_n = 0;
}  // namespace

extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void*) {
    if (g_bOn && g_n < 200000) g_ev[g_n++] = {true, fn};
}
extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void*) {
    if (g_bOn && g_n < 200000) g_ev[g_n++] = {false, fn};
}

int main() {
    MuxHarness h;
    const CMediaType mt = MakeAudioType(MEDIASUBTYPE_Mpeg4MuxAudio1Timed, 8000, 1, 0);
    if (h.AddInput(mt) != S_OK || h.AddInput(mt) != S_OK || h.ConnectOutput() != S_OK || h.Run() != S_OK) return 2;
    for (int k = 0; k < 5; ++k) {  // warm up: input 2 ahead, input 1 drains
        h.Send(1, (2 * k + 1) * 1000);
        h.Send(0, (2 * k) * 1000);
    }
    h.Send(1, 100001);
    g_bOn = true;
    HRESULT hr = h.Send(0, 100000);  // queued, then the drain sends it
    g_bOn = false;
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&main), &info);
    for (size_t i = 0; i < g_n; ++i)
        std::printf("%c %lx\n", g_ev[i].enter ? 'E' : 'X',
                    static_cast<unsigned long>(reinterpret_cast<char*>(g_ev[i].fn) - static_cast<char*>(info.dli_fbase)));
    std::fprintf(stderr, "hr=%lx events=%zu received=%zu\n", static_cast<unsigned long>(hr), g_n,
                 h.Renderer()->ReceivedSamples().size());
    return 0;
}
