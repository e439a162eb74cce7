// The race tests' streaming thread: one kind of call in a loop.
#include "feedthread.h"

bool CFeedThread::Start() { return m_Thread.Start(Loop, this); }

void CFeedThread::Stop() {
    // Loop tests this flag between calls, so it must be set before the join, which would otherwise
    // not return.
    m_bStop = true;
    m_Thread.Join();
}

void CFeedThread::WaitForCalls(int nCalls) {
    // With 7 calls made and nCalls 20 the target is 27; a call already in progress counts towards
    // it.
    const int nTarget = m_nCalls.load() + nCalls;
    while (m_nCalls.load() < nTarget && m_Thread.IsRunning()) SleepMilliseconds(0);
}

void CFeedThread::ExpectOnly(HRESULT hrOnly) {
    // Stored before the flag, so a loop that sees the flag set compares with this answer.
    m_hrOnly = hrOnly;
    m_bChecking = true;
}

void CFeedThread::Loop(void* pContext) {
    CFeedThread* t = static_cast<CFeedThread*>(pContext);
    while (!t->m_bStop) {
        // Read before the call, so one already under way when ExpectOnly runs is not judged.
        const bool bChecking = t->m_bChecking.load();
        const HRESULT hr = t->CallOnce();
        if (bChecking && hr != t->m_hrOnly.load()) ++t->m_nWrong;
        ++t->m_nCalls;
    }
}

HRESULT CFeedThread::CallOnce() {
    IPin* pInput = m_pFeed->OutputPin()->GetConnected();
    switch (m_Call) {
    case FeedCall::Receive:
    case FeedCall::ReceiveLeading: {
        FeedSample sample;
        sample.bytes.assign(64, 0x5A);
        sample.tStart = m_tNext;
        sample.tStop = m_tNext + 1;
        sample.bSyncPoint = true;
        m_tNext += m_Call == FeedCall::Receive ? 1000 : 3000000;
        return m_pFeed->Send(sample);
    }
    case FeedCall::EndOfStream:
        return m_pFeed->SendEndOfStream();
    case FeedCall::Flush: {
        const HRESULT hr = pInput->BeginFlush();
        // Runs even when BeginFlush failed, whose failure is then the answer.
        const HRESULT hrEnd = pInput->EndFlush();
        return FAILED(hr) ? hr : hrEnd;
    }
    }
    return E_UNEXPECTED;
}
