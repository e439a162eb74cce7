// Test doubles for the graph tests: a filter with pins that implement IBaseFilter,
// IAMFilterMiscFlags and IPin directly, and record what the graph asks of them in a
// shared, thread-safe log.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

// Lines such as "Run src", "Connect src.Out 2", "Join sink sink 0001", in call order.
class CFakeLog {
public:
    void Add(const std::string& line);
    std::vector<std::string> Lines() const;
    // The lines that begin with prefix, e.g. "Stop ".
    std::vector<std::string> Starting(const std::string& prefix) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A media type told apart by the Data1 of its subtype (MEDIATYPE_Stream major type).
AM_MEDIA_TYPE FakeType(uint32_t id);

class CFakeFilter;

class CFakePin : public IPin {
public:
    CFakePin(CFakeFilter* pFilter, PIN_DIRECTION dir, const std::string& name);
    ~CFakePin();

    // The pin's IUnknown counts on its filter, as pins of real filters do.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // The Data1 of the connection's subtype; 0 when not connected.
    uint32_t ConnectedTypeId() const;
    IPin* Peer() const { return m_pPeer; }
    // Types that ReceiveConnection refuses (VFW_E_TYPE_NOT_ACCEPTED).
    void RefuseType(uint32_t id) { m_refused.push_back(id); }
    // The type Connect proposes when the caller gives none.
    void SetPreferredType(uint32_t id) { m_preferredType = id; }
    // Called once ReceiveConnection has accepted a connection, as a filter's
    // CompleteConnect runs (e.g. to have another of its pins reconnected).
    void SetOnConnected(std::function<void()> onConnected) { m_onConnected = std::move(onConnected); }

private:
    std::string Label() const;
    void SetPeer(IPin* pPeer, const AM_MEDIA_TYPE& mt);

    CFakeFilter* m_pFilter;
    PIN_DIRECTION m_dir;
    std::string m_name;
    IPin* m_pPeer = nullptr;  // one reference while connected
    AM_MEDIA_TYPE m_mt = {};
    std::vector<uint32_t> m_refused;
    uint32_t m_preferredType = 1;
    std::function<void()> m_onConnected;
};

class CFakeFilter : public IBaseFilter, public IAMFilterMiscFlags {
public:
    // Made with one reference, owned by the caller.
    CFakeFilter(const std::string& name, CFakeLog* pLog, bool bRenderer = false);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    // Adds a pin; the filter owns it.
    CFakePin* AddPin(PIN_DIRECTION dir, const std::string& name);
    // Notifies the graph it joined, as a renderer does at the end of its stream.
    HRESULT NotifyGraph(LONG lEventCode);

    const std::string& Name() const { return m_name; }
    CFakeLog* Log() const { return m_pLog; }
    IFilterGraph* Graph() const { return m_pGraph; }
    const std::wstring& GraphName() const { return m_graphName; }
    FILTER_STATE State() const { return m_state; }
    ULONG RefCount() const { return m_cRef; }
    // What GetState answers (S_OK by default, e.g. VFW_S_STATE_INTERMEDIATE).
    void SetGetStateResult(HRESULT hr) { m_hrGetState = hr; }
    // What Run answers.
    void SetRunResult(HRESULT hr) { m_hrRun = hr; }
    // The next nTimes calls of Next on the filter's pin enumerators answer
    // VFW_E_ENUM_OUT_OF_SYNC, as when pins came or went.
    void SetEnumOutOfSync(int nTimes) { m_nOutOfSync = nTimes; }

private:
    virtual ~CFakeFilter();
    HRESULT Record(const char* pWhat, FILTER_STATE state, HRESULT hr);

    std::string m_name;
    CFakeLog* m_pLog;
    bool m_bRenderer;
    std::atomic<ULONG> m_cRef{1};
    std::vector<std::unique_ptr<CFakePin>> m_pins;
    IFilterGraph* m_pGraph = nullptr;  // not referenced, as filters keep their graph
    std::wstring m_graphName;
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    HRESULT m_hrGetState = S_OK;
    HRESULT m_hrRun = S_OK;
    std::atomic<int> m_nOutOfSync{0};
};
