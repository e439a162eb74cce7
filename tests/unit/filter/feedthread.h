// CFeedThread: an upstream streaming thread for the race tests. It makes one kind
// of streaming call on a feed's connection again and again until stopped (samples
// with growing start times, ends of stream, or flushes), counts the calls and the
// answers that a check set by the test refuses.
#pragma once

#include <atomic>

#include "feedsource.h"
#include "platform/thread.h"

enum class FeedCall {
    Receive,         // samples 1,000 units apart
    ReceiveLeading,  // samples 3,000,000 units apart: in pass-through mode each waits for the others
    EndOfStream,
    Flush,           // BeginFlush and EndFlush on the connected input
};

class CFeedThread {
public:
    // pFeed is connected and stays alive until Stop returned.
    CFeedThread(CFeedSource* pFeed, FeedCall call) : m_pFeed(pFeed), m_Call(call) {}
    ~CFeedThread() { Stop(); }
    CFeedThread(const CFeedThread&) = delete;
    CFeedThread& operator=(const CFeedThread&) = delete;

    bool Start();
    // Ends the loop and joins the thread.
    void Stop();
    // Waits until the thread has made nCalls more calls than it had made so far.
    void WaitForCalls(int nCalls);
    // From now on a call that starts must answer hrOnly; other answers are counted.
    void ExpectOnly(HRESULT hrOnly);
    // Calls whose answer was not the expected one; read after Stop.
    int Wrong() const { return m_nWrong; }

private:
    static void Loop(void* pContext);
    HRESULT CallOnce();

    CFeedSource* const m_pFeed;
    const FeedCall m_Call;
    CThread m_Thread;
    REFERENCE_TIME m_tNext = 0;         // the loop's own
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bChecking{false};
    std::atomic<HRESULT> m_hrOnly{S_OK};
    std::atomic<int> m_nCalls{0};
    std::atomic<int> m_nWrong{0};
};
