// CReconnectGraph: a filter graph that offers IFilterGraph but not IFilterGraph2,
// and records the pins it is asked to reconnect (it reconnects nothing).
#pragma once

#include <vector>

#include "platform/platform.h"

class CReconnectGraph : public IFilterGraph {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }  // a stack object

    STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    // Records the pin and answers m_hrReconnect.
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }

    std::vector<IPin*> m_Reconnected;
    HRESULT m_hrReconnect = S_OK;
    std::vector<GUID> m_Asked;  // every interface id asked for
    LONG m_cRef = 1;
};
