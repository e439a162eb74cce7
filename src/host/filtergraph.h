// The host's filter graph manager (CLSID_FilterGraph): IFilterGraph2 (with
// IGraphBuilder and IFilterGraph), IMediaControl, IMediaEvent, IMediaEventSink and
// IMediaFilter. The graph holds one reference on each filter it holds; its release
// stops it, disconnects and removes every filter.
//
// Behaviour:
// - AddFilter keeps the name if it is free, otherwise appends " 0001", " 0002", ...
//   (a missing or empty name becomes "0001", ...) and returns VFW_S_DUPLICATE_NAME;
//   the filter's JoinFilterGraph is called with the graph and the final name.
// - RemoveFilter disconnects the filter's connected pins (both ends), calls
//   JoinFilterGraph(nullptr, nullptr) and releases the filter.
// - ConnectDirect asks the output pin to Connect to the input pin; Connect is the same
//   without intermediate filters and answers VFW_E_CANNOT_CONNECT when it fails.
//   ReconnectEx disconnects both ends and calls ConnectDirect again, synchronously;
//   Reconnect is ReconnectEx without a media type.
// - Run, Pause and Stop go to every filter, downstream filters first; Run from the
//   stopped state pauses first; filters have no reference clock unless SetSyncSource
//   gave one. IMediaControl::Run starts them at the clock's time now (stream time 0
//   is the moment of the call), or at 0 without a clock; IMediaFilter::Run at the
//   time it is given. Leaving the stopped state starts a new run for
//   completion: the renderers (filters whose IAMFilterMiscFlags reports
//   AM_FILTER_MISC_FLAGS_IS_RENDERER) are counted then.
// - Events: see CGraphEvents. GetEventHandle gives the address of a manual-reset
//   CEvent (platform/sync.h), signalled while events are queued.
// - Render, RenderFile, AddSourceFilter, AddSourceFilterForMoniker, RenderEx,
//   SetLogFile and the automation methods answer E_NOTIMPL.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "host/graphevents.h"
#include "platform/platform.h"
#include "platform/sync.h"

// Makes a new, empty, stopped graph; S_OK with *ppv holding one reference for riid.
HRESULT CreateHostFilterGraph(IUnknown* pUnkOuter, REFIID riid, void** ppv);

class CFilterGraph : public IFilterGraph2, public IMediaControl, public IMediaEvent, public IMediaEventSink,
                     public IMediaFilter {
public:
    CFilterGraph();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;

    // IGraphBuilder
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
    STDMETHODIMP Render(IPin* ppinOut) override;
    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override;
    STDMETHODIMP SetLogFile(DWORD_PTR hFile) override;
    STDMETHODIMP Abort() override;
    STDMETHODIMP ShouldOperationContinue() override;

    // IFilterGraph2
    STDMETHODIMP AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCWSTR lpcwstrFilterName,
                                           IBaseFilter** ppFilter) override;
    STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP RenderEx(IPin* pPinOut, DWORD dwFlags, DWORD* pvContext) override;

    // IDispatch (of IMediaControl and IMediaEvent)
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, DWORD lcid, void** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, DWORD lcid, LONG* ids) override;
    STDMETHODIMP Invoke(LONG id, REFIID riid, DWORD lcid, WORD flags, void* params, void* result, void* excepInfo,
                        UINT* argErr) override;

    // IMediaControl (Stop and Pause also serve IMediaFilter)
    STDMETHODIMP Run() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
    STDMETHODIMP RenderFile(BSTR strFilename) override;
    STDMETHODIMP AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override;
    STDMETHODIMP get_FilterCollection(IDispatch** ppUnk) override;
    STDMETHODIMP get_RegFilterCollection(IDispatch** ppUnk) override;
    STDMETHODIMP StopWhenReady() override;

    // IMediaEvent
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
    STDMETHODIMP GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) override;
    STDMETHODIMP WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
    STDMETHODIMP CancelDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP RestoreDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) override;

    // IMediaEventSink
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

    // IPersist, IMediaFilter
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

private:
    struct CGraphFilter {
        IBaseFilter* m_pFilter;  // one reference held by the graph
        std::wstring m_szName;
    };

    virtual ~CFilterGraph();

    IFilterGraph* GraphInterface() { return static_cast<IFilterGraph2*>(this); }
    bool NameTaken(const std::wstring& name) const;
    std::wstring UniqueName(LPCWSTR pName) const;
    std::vector<IBaseFilter*> Filters() const;
    void RemoveAt(size_t index);
    HRESULT ChangeState(FILTER_STATE target, REFERENCE_TIME tStart);
    HRESULT ApplyState(FILTER_STATE target, REFERENCE_TIME tStart);
    void BeginRun();

    std::atomic<ULONG> m_cRef{1};
    CCritSec m_csGraph;  // filter list, connections, state changes
    std::vector<CGraphFilter> m_filters;
    FILTER_STATE m_State = State_Stopped;
    IReferenceClock* m_pClock = nullptr;  // one reference when set
    CGraphEvents m_events;
};
