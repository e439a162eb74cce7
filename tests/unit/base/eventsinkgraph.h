// A stand-in filter graph for the base tests: IFilterGraph (every method
// E_NOTIMPL) and IMediaEventSink, which records the events it is sent.
#pragma once

#include <atomic>
#include <vector>

#include "platform/sync.h"

// Keeps the events a filter sends to its graph so that a test can compare them afterwards.
// CEventSinkGraph stores one GraphEvent for each Notify, in order of arrival, and Events returns a
// copy of the list. Its reference count is kept for inspection and does not control its lifetime.
struct GraphEvent {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
};

class CEventSinkGraph : public IFilterGraph, public IMediaEventSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    // Reaching zero deletes nothing, so the object must outlive whatever still points to it.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }  // stack object

    STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }

    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

    std::vector<GraphEvent> Events();
    ULONG Count() const { return static_cast<ULONG>(m_cRef.load()); }

private:
    // Starts at 1 for the owner, so Count() reads 1 again once the references taken by others are
    // returned.
    std::atomic<LONG> m_cRef{1};
    CCritSec m_csEvents;
    std::vector<GraphEvent> m_Events;
};
