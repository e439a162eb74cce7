// CEnumMediaTypes: the media type enumerator of a CBasePin, over the pin's
// GetMediaType list; a change of the pin's media type version makes Next, Skip
// and Clone answer VFW_E_ENUM_OUT_OF_SYNC until Reset.
#pragma once

#include "base/unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    // Holds a reference on pPin; pCopy, when given, is the enumerator to clone.
    CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pCopy);
    ~CEnumMediaTypes() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Each fetched type is a CreateMediaType copy for the caller to DeleteMediaType.
    // S_OK when cMediaTypes were fetched, S_FALSE when fewer.
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    bool IsOutOfSync() const;

    CBasePin* m_pPin;
    int m_Position;
    LONG m_Version;
};
