// CEnumPins: the pin enumerator of a CBaseFilter. It takes a snapshot of the
// filter's pin version; once pins are added or removed, Next, Skip and Clone
// answer VFW_E_ENUM_OUT_OF_SYNC until Reset takes the new set.
#pragma once

#include "base/unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    // Holds a reference on pFilter. pCopy, when given, is the enumerator to clone
    // (same position and version).
    CEnumPins(CBaseFilter* pFilter, const CEnumPins* pCopy);
    ~CEnumPins() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // S_OK when cPins pins were fetched (each AddRef'd for the caller), S_FALSE
    // when fewer; pcFetched may be null only for cPins 1.
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    // S_FALSE (position unchanged) when fewer than cPins pins are left.
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    bool IsOutOfSync() const;

    CBaseFilter* m_pFilter;
    int m_Position;
    int m_PinCount;
    LONG m_Version;
};
