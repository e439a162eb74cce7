// The mode against state changes on other threads: SetPassThrough races a thread
// that stops and starts the filter, and the mode a run starts with, read under the
// filter lock that the state change takes, is its mode until it stops.
#include <gtest/gtest.h>

#include <atomic>

#include "muxfixture.h"
#include "platform/thread.h"
#include "tesselmux/muxguids.h"

namespace {

constexpr int kSetters = 2;
constexpr int kRuns = 3000;

struct Setter {
    IMpeg4MuxSettings* pSettings = nullptr;
    std::atomic<bool>* pbDone = nullptr;
    HRESULT hrWrong = S_OK;  // an answer other than S_OK and E_FAIL
};

void SetAlternately(void* pContext) {
    Setter* s = static_cast<Setter*>(pContext);
    BYTE bMode = 0;
    while (!s->pbDone->load()) {
        bMode = bMode ? 0 : 1;
        const HRESULT hr = s->pSettings->SetPassThrough(bMode);
        if (hr != S_OK && hr != E_FAIL) s->hrWrong = hr;
    }
}

class PassThroughRace : public MuxFixture {};

TEST_F(PassThroughRace, ModeNeverChangesWhileTheFilterIsNotStopped) {
    ASSERT_EQ(ConnectFeed(0), S_OK);
    IMpeg4MuxSettings* pSettings = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IMpeg4MuxSettings, reinterpret_cast<void**>(&pSettings)), S_OK);
    std::atomic<bool> bDone{false};
    Setter setters[kSetters];
    CThread threads[kSetters];
    for (int i = 0; i < kSetters; ++i) {
        setters[i].pSettings = pSettings;
        setters[i].pbDone = &bDone;
        ASSERT_TRUE(threads[i].Start(SetAlternately, &setters[i]));
    }
    int nChanged = 0;
    for (int r = 0; r < kRuns; ++r) {
        BYTE bRunMode = 0, bSeen = 0;
        {
            CAutoLock lock(m_pMux->FilterLock());
            ASSERT_EQ(pSettings->GetPassThrough(&bRunMode), S_OK);
            ASSERT_EQ(r % 2 ? m_pMux->Run(0) : m_pMux->Pause(), S_OK);
            pSettings->GetPassThrough(&bSeen);
            if (bSeen != bRunMode) ++nChanged;
        }
        for (int k = 0; k < 8; ++k) {
            pSettings->GetPassThrough(&bSeen);
            if (bSeen != bRunMode) ++nChanged;
        }
        ASSERT_EQ(m_pMux->Stop(), S_OK);
    }
    bDone = true;
    for (CThread& t : threads) t.Join();
    pSettings->Release();
    EXPECT_EQ(nChanged, 0) << "reads of the mode that differ from the mode its run started with";
    for (const Setter& s : setters) EXPECT_EQ(s.hrWrong, S_OK);
}

}  // namespace
