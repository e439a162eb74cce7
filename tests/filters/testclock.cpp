// CTestClock: the steady clock as an IReferenceClock.
#include "testclock.h"

#include <chrono>

// Supplies reference time from steady_clock, which never runs backwards. Its starting point is
// unspecified, so only differences between two readings mean anything. Because the advise methods
// refuse, users have to poll GetTime.
CTestClock::CTestClock() : CUnknown(L"CTestClock", nullptr) {}

STDMETHODIMP CTestClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IReferenceClock)) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTestClock::GetTime(REFERENCE_TIME* pTime) {
    if (!pTime) return E_POINTER;
    // Nanoseconds divided by 100 give reference time units: 1 ms is 1000000 ns, or 10000 units.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    *pTime = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return S_OK;
}

STDMETHODIMP CTestClock::AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) { return E_NOTIMPL; }

STDMETHODIMP CTestClock::AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) { return E_NOTIMPL; }

STDMETHODIMP CTestClock::Unadvise(DWORD_PTR) { return E_NOTIMPL; }
