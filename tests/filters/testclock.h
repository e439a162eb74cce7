// CTestClock: a reference clock for graphs that have none (the native host's):
// GetTime reads the system's steady clock in 100 ns units. It hands out no
// advise cookies (AdviseTime and AdvisePeriodic answer E_NOTIMPL): the test
// filters wait by reading the time.
#pragma once

#include "base/unknown.h"

class CTestClock : public CUnknown, public IReferenceClock {
public:
    // Created with no reference: the creator AddRefs it.
    CTestClock();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // E_POINTER for a null pointer.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;
};
