// An input pin referenced on another thread while the filter's last reference goes:
// that thread's AddRef, QueryInterface and Release stay safe before, during and
// after the destruction, and its last Release deletes whatever is left (which the
// AddressSanitizer and ThreadSanitizer builds check).
#include <gtest/gtest.h>

#include <atomic>

#include "muxfixture.h"
#include "platform/thread.h"

namespace {

constexpr int kRounds = 200;

struct PinHolder {
    IPin* pPin = nullptr;  // one reference of the holder's, let go of at the end
    int nPairs = 0;        // AddRef/Release pairs before the last Release
    std::atomic<bool> bGo{false};
    // Read after the thread ended.
    ULONG cLast = ~0u;  // the result of the last Release
    int nWrong = 0;     // answers that show a lost or doubled reference
};

void HoldAndRelease(void* pContext) {
    PinHolder* h = static_cast<PinHolder*>(pContext);
    while (!h->bGo) {
    }
    for (int n = 0; n < h->nPairs; ++n) {
        if (h->pPin->AddRef() < 2) ++h->nWrong;
        IMemInputPin* pMem = nullptr;
        if (h->pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pMem)) != S_OK || !pMem) {
            ++h->nWrong;
            continue;
        }
        if (pMem->Release() < 2) ++h->nWrong;
        if (h->pPin->Release() < 1) ++h->nWrong;
    }
    h->cLast = h->pPin->Release();
}

// Which input the other thread holds, and what its last Release may answer: 0 once
// the pin is gone, 1 when the filter still lived and kept its only free input.
const struct HeldInput {
    const char* name;
    bool bSurplus;  // a second free input exists, so the last Release removes the pin
    ULONG cLastIfFilterLives;
} kHeldInputs[] = {
    {"the only free input", false, 1},
    {"a surplus free input", true, 0},
};

TEST(DetachRace, InputReferencedOnAnotherThreadWhileTheFilterGoes) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const LONG cObjectsBefore = CBaseObject::ObjectsActive();
    for (const HeldInput& held : kHeldInputs) {
        for (int r = 0; r < kRounds; ++r) {
            IBaseFilter* pFilter = nullptr;
            CMpeg4Mux* pMux = CreateMux(&pFilter);
            ASSERT_NE(pMux, nullptr);
            CFeedSource* pFeed = nullptr;
            PinHolder holder;
            holder.pPin = static_cast<IPin*>(pMux->GetInputPin(0));
            holder.pPin->AddRef();
            if (held.bSurplus) {
                // Input1 connected (Input2 comes), then disconnected: two free inputs.
                pFeed = new CFeedSource(FeedType());
                static_cast<IBaseFilter*>(pFeed)->AddRef();
                ASSERT_EQ(pFeed->OutputPin()->Connect(holder.pPin, &FeedType()), S_OK);
                ASSERT_EQ(holder.pPin->Disconnect(), S_OK);
                ASSERT_EQ(pFeed->OutputPin()->Disconnect(), S_OK);
                CAutoLock lock(pMux->FilterLock());  // the list's lock, as CountFreeInputs expects
                ASSERT_EQ(pMux->CountFreeInputs(), 2);
            }
            // The rounds shift the last Release against the destruction.
            holder.nPairs = r % 40;
            CThread thread;
            ASSERT_TRUE(thread.Start(HoldAndRelease, &holder));
            holder.bGo = true;
            EXPECT_EQ(pFilter->Release(), 0u);
            thread.Join();
            EXPECT_EQ(holder.nWrong, 0) << held.name << ", round " << r;
            EXPECT_TRUE(holder.cLast == 0 || holder.cLast == held.cLastIfFilterLives)
                << held.name << ", round " << r << ": " << holder.cLast;
            if (pFeed) {
                EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Release(), 0u);
            }
            ASSERT_EQ(CBaseObject::ObjectsActive(), cObjectsBefore) << held.name << ", round " << r;
        }
    }
    CoUninitialize();
}

}  // namespace
