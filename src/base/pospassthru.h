// CPosPassThru: an IMediaSeeking that forwards every call to the IMediaSeeking of
// the pin connected to a given input pin, i.e. to the filter upstream.
#pragma once

#include "base/unknown.h"

class CPosPassThru : public CUnknown, public IMediaSeeking {
public:
    // pPin is the input pin whose upstream is asked; it must outlive this object
    // and is held without a reference. E_POINTER in *phr when pPin is null.
    CPosPassThru(const WCHAR* pName, IUnknown* pUnk, HRESULT* phr, IPin* pPin);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Every method: the upstream's answer, or E_NOTIMPL when the input pin is not
    // connected or the pin it is connected to offers no IMediaSeeking.
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // The two steps of reaching the upstream, for an owner that must take the first
    // under its own lock (the one under which the input pin and this object may be
    // destroyed) and make the calls upstream after letting go of it.
    // The pin connected to the input pin, with one reference for the caller, from
    // the input pin's ConnectedTo (nothing upstream is called but the peer's
    // AddRef); E_NOTIMPL when the input pin is not connected.
    HRESULT GetPeerPin(IPin** ppPeer);
    // The IMediaSeeking of pPeer with one reference for the caller; E_NOTIMPL when
    // it offers none.
    static HRESULT GetSeekingOf(IPin* pPeer, IMediaSeeking** ppSeeking);

protected:
    // The upstream IMediaSeeking with one reference for the caller; E_NOTIMPL when
    // there is none. By default the connected pin's; a derived class may look further.
    virtual HRESULT GetPeerSeeking(IMediaSeeking** ppSeeking);

private:
    IPin* m_pPin;
};
