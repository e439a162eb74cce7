// The filter's seeking calls on one thread while another thread connects a source
// to the first input, disconnects it and lets it go, so that the first input is
// removed and the pass-through bound anew again and again: every answer is the
// source's or the one for no upstream, and nothing freed is reached (which the
// AddressSanitizer and ThreadSanitizer builds check).
#include <gtest/gtest.h>

#include <atomic>

#include "muxfixture.h"
#include "platform/thread.h"
#include "testsource.h"

namespace {

constexpr LONGLONG kDuration = 7000000;
constexpr DWORD kOwnCaps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
constexpr DWORD kSourceCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
constexpr int kFilters = 4;
constexpr int kCyclesPerFilter = 200;  // each cycle uses up one of the 239 stream ids

struct SeekingCaller {
    IMediaSeeking* pSeeking = nullptr;
    std::atomic<bool> bStarted{false};
    std::atomic<bool> bStop{false};
    std::atomic<int> nFromSource{0};  // GetDuration answered by the source
    int nWrong = 0;  // answers that are neither the source's nor those for no upstream; read after the thread ended
};

// Asks what the application asks while the graph is being built, until told to stop.
void CallSeeking(void* pContext) {
    SeekingCaller* c = static_cast<SeekingCaller*>(pContext);
    c->bStarted = true;
    while (!c->bStop) {
        LONGLONG duration = -1;
        const HRESULT hr = c->pSeeking->GetDuration(&duration);
        if (hr == S_OK && duration == kDuration)
            ++c->nFromSource;
        else if (hr != E_NOTIMPL)  // E_NOTIMPL: the first input was not connected
            ++c->nWrong;
        DWORD caps = 0;
        if (c->pSeeking->GetCapabilities(&caps) != S_OK || (caps != kOwnCaps && caps != (kOwnCaps | kSourceCaps)))
            ++c->nWrong;
        LONGLONG current = -1, stop = -1;
        if (c->pSeeking->GetPositions(&current, &stop) != S_OK || current != 0 || (stop != 0 && stop != kDuration))
            ++c->nWrong;
    }
}

// Connects a new source to the first input, then undoes it as a graph would: the
// input disconnects, the source's pin disconnects and lets go of the input (which
// is then removed, another free input being there), and the source is released.
// With pCaller, the connection stays until the caller has been answered by it.
HRESULT ConnectAndRemoveFirstInput(CMpeg4Mux* pMux, const SeekingCaller* pCaller) {
    IPin* pFirst = static_cast<IPin*>(pMux->GetInputPin(0));
    CTestSource* pSource = new CTestSource();
    static_cast<IBaseFilter*>(pSource)->AddRef();
    pSource->SetMediaTypes({FeedType()});
    pSource->SetDuration(kDuration);
    HRESULT hr = pSource->OutputPin()->Connect(pFirst, nullptr);
    if (SUCCEEDED(hr) && pCaller) {
        const int nBefore = pCaller->nFromSource;
        for (int ms = 0; pCaller->nFromSource == nBefore && ms < 10000; ++ms) SleepMilliseconds(1);
    }
    if (SUCCEEDED(hr)) hr = pFirst->Disconnect();
    if (SUCCEEDED(hr)) hr = pSource->OutputPin()->Disconnect();
    // Not always the last reference: the seeking thread may hold the source's pin.
    static_cast<IBaseFilter*>(pSource)->Release();
    return hr;
}

TEST(SeekingRace, ForwardingSurvivesTheRemovalOfTheFirstInput) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const LONG cObjectsBefore = CBaseObject::ObjectsActive();
    for (int f = 0; f < kFilters; ++f) {
        IBaseFilter* pFilter = nullptr;  // the test's reference, released last
        CMpeg4Mux* pMux = CreateMux(&pFilter);
        ASSERT_NE(pMux, nullptr);
        SeekingCaller caller;
        ASSERT_EQ(pMux->NonDelegatingQueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&caller.pSeeking)),
                  S_OK);
        CThread thread;
        ASSERT_TRUE(thread.Start(CallSeeking, &caller));
        while (!caller.bStarted) SleepMilliseconds(0);
        int nDone = 0;
        for (; nDone < kCyclesPerFilter; ++nDone) {
            // The last cycle makes sure that the calls met a connected source.
            const bool bLast = nDone == kCyclesPerFilter - 1;
            if (ConnectAndRemoveFirstInput(pMux, bLast ? &caller : nullptr) != S_OK) break;
        }
        caller.bStop = true;
        thread.Join();
        EXPECT_EQ(nDone, kCyclesPerFilter) << "filter " << f;
        EXPECT_EQ(pMux->InputPinCount(), 1) << "filter " << f;
        EXPECT_EQ(caller.nWrong, 0) << "filter " << f;
        EXPECT_GT(caller.nFromSource, 0) << "filter " << f;
        caller.pSeeking->Release();
        EXPECT_EQ(pFilter->Release(), 0u);
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), cObjectsBefore) << "objects of the module left alive";
    CoUninitialize();
}

}  // namespace
