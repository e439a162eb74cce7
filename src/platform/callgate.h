// CCallGate: the calls in progress through an object, and a way to close the
// object to calls: once closed, a call that comes is refused, and the owner can
// wait until the calls admitted before have left. Entering and leaving cost one
// atomic operation each; nothing is locked.
#pragma once

#include <atomic>
#include <cstdint>

#include "sync.h"

class CCallGate {
public:
    CCallGate() = default;
    CCallGate(const CCallGate&) = delete;
    CCallGate& operator=(const CCallGate&) = delete;

    // A call begins: true when it may go on, false once the gate is closed. Every
    // Enter, admitted or not, is followed by one Leave.
    bool Enter() { return (m_nState.fetch_add(1) & kClosed) == 0; }
    // The call has left; the last one to leave a closed gate wakes WaitUntilIdle.
    void Leave() {
        if (m_nState.fetch_sub(1) == (kClosed | 1)) m_evLeft.Set();
    }
    // Refuses every call from now on; the calls admitted before go on.
    void Close() { m_nState.fetch_or(kClosed); }
    bool IsIdle() const { return (m_nState.load() & ~kClosed) == 0; }
    // After Close: waits until every admitted call has left. The object must stay
    // alive meanwhile (its callers hold references on it).
    void WaitUntilIdle() {
        while (!IsIdle()) m_evLeft.Wait(INFINITE);
    }

private:
    static constexpr std::uint32_t kClosed = 0x80000000u;
    std::atomic<std::uint32_t> m_nState{0};  // calls in progress, and kClosed once closed
    CEvent m_evLeft;                          // auto-reset: the last call left a closed gate
};

// One call through a gate, for the length of a scope.
class CGatedCall {
public:
    explicit CGatedCall(CCallGate* pGate) : m_pGate(pGate), m_bAdmitted(pGate->Enter()) {}
    ~CGatedCall() { m_pGate->Leave(); }
    CGatedCall(const CGatedCall&) = delete;
    CGatedCall& operator=(const CGatedCall&) = delete;
    bool IsAdmitted() const { return m_bAdmitted; }

private:
    CCallGate* const m_pGate;
    const bool m_bAdmitted;
};
