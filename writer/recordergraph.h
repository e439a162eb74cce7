// CRecorderGraph: the graph the MP4 Recorder's inner filters (the multiplexer
// and the MP4 File Writer) join. It is no graph manager: it passes their events
// to the recorder (so the outer graph hears them as the recorder's), connects
// pins directly and reconnects the inner link when the multiplexer's track table
// grows. It is a member of the recorder and counts no references: the inner
// filters keep none (a filter holds its graph without one), and the recorder
// takes them out of it before it lets them go.
#pragma once

#include "platform/platform.h"

// What the inner graph asks of the recorder that holds it.
class IRecorderEvents {
public:
    virtual ~IRecorderEvents() = default;
    // An inner filter's event, for the outer graph.
    virtual HRESULT OnInnerEvent(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

class CRecorderGraph : public IFilterGraph, public IMediaEventSink {
public:
    // pOwner outlives the graph (it holds it).
    explicit CRecorderGraph(IRecorderEvents* pOwner) : m_pOwner(pOwner) {}

    // IUnknown: IFilterGraph and IMediaEventSink; no IFilterGraph2, so that the
    // multiplexer reconnects through Reconnect. AddRef and Release count nothing.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // IFilterGraph. The inner filters are not listed: AddFilter, RemoveFilter,
    // EnumFilters and SetDefaultSyncSource answer E_NOTIMPL, FindFilterByName
    // VFW_E_NOT_FOUND. ConnectDirect connects the two pins; Reconnect disconnects
    // the pin and its peer and connects them again at once, with the type the
    // output proposes now; Disconnect disconnects the one pin.
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;

    // IMediaEventSink: to the recorder.
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

private:
    IRecorderEvents* m_pOwner;
};
