// The graph tests' fake filter and pins.
#include "fakefilter.h"

#include "platform/strings.h"

// Implements a filter and pins whose answers the tests script, logging the calls that matter
// before acting on them. Connect hands the type to the peer's ReceiveConnection, and each end then
// records the other through SetPeer; Disconnect clears one end, so a full disconnect takes a call
// on both. Pins count references on their filter, so two connected filters keep each other alive
// until they are disconnected. The log is held by plain pointer and has to outlive the filters
// that write to it.
void CFakeLog::Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
}

// Returns a copy made under the lock, so a caller can walk the lines while other threads go on
// adding.
std::vector<std::string> CFakeLog::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

// Works on the copy from Lines, so the mutex is not held during matching. A line shorter than the
// prefix does not match; "Stop" selects "Stop sink" but not "Run@0 src".
std::vector<std::string> CFakeLog::Starting(const std::string& prefix) const {
    std::vector<std::string> result;
    for (const std::string& line : Lines())
        if (line.compare(0, prefix.size(), prefix) == 0) result.push_back(line);
    return result;
}

void CFakeLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

// The other fields stay zero, including the format pointer, so the pins can copy the structure by
// assignment with no format block to duplicate or free.
AM_MEDIA_TYPE FakeType(uint32_t id) {
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Stream;
    mt.subtype.Data1 = id;
    mt.formattype = FORMAT_None;
    return mt;
}

namespace {

// A snapshot of a filter's pins; holds one reference on each.
class CFakeEnumPins : public IEnumPins {
public:
    // A pin's AddRef lands on its filter, so a snapshot of two pins raises the filter's count by
    // 2. Those references also keep alive the counter that pOutOfSync points to, which is a member
    // of the filter.
    CFakeEnumPins(const std::vector<IPin*>& pins, std::atomic<int>* pOutOfSync) : m_pins(pins), m_pOutOfSync(pOutOfSync) {
        for (IPin* pPin : m_pins) pPin->AddRef();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IEnumPins) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override {
        // Kept in a local because members can no longer be read after "delete this".
        ULONG cRef = --m_cRef;
        if (cRef == 0) {
            for (IPin* pPin : m_pins) pPin->Release();
            delete this;
        }
        return cRef;
    }
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override {
        if (pcFetched) *pcFetched = 0;
        // The first pin can be read even while failures are pending, so a failure comes in
        // mid-enumeration. The position does not move: the caller has to Reset or take a new
        // enumerator, which shares the filter's counter. With a count of 1 and two pins read
        // singly: pin 0, out of sync, Reset, pin 0, pin 1.
        if (m_nPos > 0 && *m_pOutOfSync > 0) {  // pins "changed" after the first was read
            --*m_pOutOfSync;
            return VFW_E_ENUM_OUT_OF_SYNC;
        }
        ULONG n = 0;
        while (n < cPins && m_nPos < m_pins.size()) {
            ppPins[n] = m_pins[m_nPos++];
            // The caller owns one reference on each pin returned.
            ppPins[n++]->AddRef();
        }
        if (pcFetched) *pcFetched = n;
        // Asking for 3 pins with 2 left returns both, sets the fetched count to 2 and answers
        // S_FALSE.
        return n == cPins ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cPins) override {
        // The position may pass the end; Next then finds nothing to return. Skipping exactly to
        // the end still counts as S_OK.
        m_nPos += cPins;
        return m_nPos <= m_pins.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_nPos = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPins**) override { return E_NOTIMPL; }

private:
    virtual ~CFakeEnumPins() = default;

    std::atomic<ULONG> m_cRef{1};
    std::vector<IPin*> m_pins;
    std::atomic<int>* m_pOutOfSync;  // the filter's count of out-of-sync answers to give
    size_t m_nPos = 0;
};

}  // namespace

// ---- CFakePin ------------------------------------------------------------------------

CFakePin::CFakePin(CFakeFilter* pFilter, PIN_DIRECTION dir, const std::string& name)
    : m_pFilter(pFilter), m_dir(dir), m_name(name) {}

CFakePin::~CFakePin() {
    // A pin destroyed while still connected gives back its reference here, without which the
    // peer's filter would never reach zero.
    if (m_pPeer) m_pPeer->Release();
}

STDMETHODIMP CFakePin::QueryInterface(REFIID riid, void** ppv) {
    if (riid != IID_IUnknown && riid != IID_IPin) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CFakePin::AddRef() { return m_pFilter->AddRef(); }
// The pin has no count of its own. Dropping the filter's last reference through a pin destroys the
// filter and this pin with it.
STDMETHODIMP_(ULONG) CFakePin::Release() { return m_pFilter->Release(); }

std::string CFakePin::Label() const { return m_pFilter->Name() + "." + m_name; }

// Requires an unconnected pin, since a previous peer would be overwritten without being released.
// Both callers check m_pPeer first.
void CFakePin::SetPeer(IPin* pPeer, const AM_MEDIA_TYPE& mt) {
    pPeer->AddRef();
    m_pPeer = pPeer;
    m_mt = mt;
}

STDMETHODIMP CFakePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    AM_MEDIA_TYPE mt = pmt ? *pmt : FakeType(m_preferredType);
    // Logged before the checks, so refused attempts appear in the log too.
    m_pFilter->Log()->Add("Connect " + Label() + " " + std::to_string(mt.subtype.Data1));
    if (m_pPeer) return VFW_E_ALREADY_CONNECTED;
    // The receiving pin decides first, and this end is recorded only after it succeeds, so a
    // refusal leaves both pins unconnected.
    HRESULT hr = pReceivePin->ReceiveConnection(this, &mt);
    if (FAILED(hr)) return hr;
    SetPeer(pReceivePin, mt);
    return S_OK;
}

STDMETHODIMP CFakePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    m_pFilter->Log()->Add("Receive " + Label() + " " + std::to_string(pmt->subtype.Data1));
    // An existing connection is reported before the type is looked at, even if that type is on the
    // refused list.
    if (m_pPeer) return VFW_E_ALREADY_CONNECTED;
    for (uint32_t id : m_refused)
        if (id == pmt->subtype.Data1) return VFW_E_TYPE_NOT_ACCEPTED;
    SetPeer(pConnector, *pmt);
    // At this point this pin already has its peer, but the connecting pin does not: its Connect
    // stores the peer only after this method returns.
    if (m_onConnected) m_onConnected();
    return S_OK;
}

STDMETHODIMP CFakePin::Disconnect() {
    m_pFilter->Log()->Add("Disconnect " + Label());
    if (!m_pPeer) return S_FALSE;
    // The members are cleared before the reference is dropped, because Release can destroy the
    // peer's filter and must not leave a stale pointer here.
    IPin* pPeer = m_pPeer;
    m_pPeer = nullptr;
    m_mt = AM_MEDIA_TYPE();
    pPeer->Release();
    return S_OK;
}

STDMETHODIMP CFakePin::ConnectedTo(IPin** pPin) {
    *pPin = m_pPeer;
    if (!m_pPeer) return VFW_E_NOT_CONNECTED;
    m_pPeer->AddRef();
    return S_OK;
}

STDMETHODIMP CFakePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!m_pPeer) return VFW_E_NOT_CONNECTED;
    *pmt = m_mt;
    return S_OK;
}

STDMETHODIMP CFakePin::QueryPinInfo(PIN_INFO* pInfo) {
    pInfo->pFilter = m_pFilter;
    // The caller receives a reference on the filter and has to release it.
    m_pFilter->AddRef();
    pInfo->dir = m_dir;
    CopyWideString(pInfo->achName, MAX_PIN_NAME, Widen(m_name).c_str());
    return S_OK;
}

STDMETHODIMP CFakePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CFakePin::QueryId(LPWSTR*) { return E_NOTIMPL; }
STDMETHODIMP CFakePin::QueryAccept(const AM_MEDIA_TYPE*) { return S_OK; }
STDMETHODIMP CFakePin::EnumMediaTypes(IEnumMediaTypes**) { return E_NOTIMPL; }
STDMETHODIMP CFakePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
STDMETHODIMP CFakePin::EndOfStream() { return S_OK; }
STDMETHODIMP CFakePin::BeginFlush() { return S_OK; }
STDMETHODIMP CFakePin::EndFlush() { return S_OK; }
STDMETHODIMP CFakePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

uint32_t CFakePin::ConnectedTypeId() const { return m_pPeer ? m_mt.subtype.Data1 : 0; }

// ---- CFakeFilter ---------------------------------------------------------------------

CFakeFilter::CFakeFilter(const std::string& name, CFakeLog* pLog, bool bRenderer)
    : m_name(name), m_pLog(pLog), m_bRenderer(bRenderer) {}

CFakeFilter::~CFakeFilter() = default;

STDMETHODIMP CFakeFilter::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        *ppv = static_cast<IBaseFilter*>(this);
    else if (riid == IID_IAMFilterMiscFlags)
        *ppv = static_cast<IAMFilterMiscFlags*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CFakeFilter::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CFakeFilter::Release() {
    ULONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return cRef;
}

STDMETHODIMP CFakeFilter::GetClassID(CLSID* pClassID) {
    *pClassID = GUID_NULL;
    return S_OK;
}

// The call is logged even when hr is a failure, but the state then stays as it was. With a Run
// result of E_FAIL a paused filter logs its Run line and remains paused.
HRESULT CFakeFilter::Record(const char* pWhat, FILTER_STATE state, HRESULT hr) {
    m_pLog->Add(std::string(pWhat) + " " + m_name);
    if (SUCCEEDED(hr)) m_state = state;
    return hr;
}

STDMETHODIMP CFakeFilter::Stop() { return Record("Stop", State_Stopped, S_OK); }
STDMETHODIMP CFakeFilter::Pause() { return Record("Pause", State_Paused, S_OK); }
STDMETHODIMP CFakeFilter::Run(REFERENCE_TIME tStart) {
    // The start time becomes part of the line: Run(500) on "src" logs "Run@500 src". The temporary
    // string lives until Record has returned.
    return Record(("Run@" + std::to_string(tStart)).c_str(), State_Running, m_hrRun);
}

STDMETHODIMP CFakeFilter::GetState(DWORD, FILTER_STATE* State) {
    *State = m_state;
    // The state is written whatever the result code, so a scripted intermediate answer still comes
    // with a state.
    return m_hrGetState;
}

STDMETHODIMP CFakeFilter::SetSyncSource(IReferenceClock*) { return S_OK; }
STDMETHODIMP CFakeFilter::GetSyncSource(IReferenceClock** pClock) {
    *pClock = nullptr;
    return S_OK;
}

STDMETHODIMP CFakeFilter::EnumPins(IEnumPins** ppEnum) {
    std::vector<IPin*> pins;
    for (const auto& pPin : m_pins) pins.push_back(pPin.get());
    *ppEnum = new CFakeEnumPins(pins, &m_nOutOfSync);
    return S_OK;
}

STDMETHODIMP CFakeFilter::FindPin(LPCWSTR, IPin**) { return E_NOTIMPL; }

STDMETHODIMP CFakeFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    CopyWideString(pInfo->achName, MAX_FILTER_NAME, m_graphName.c_str());
    pInfo->pGraph = m_pGraph;
    // The reference belongs to the caller, who must release pGraph when it is not null.
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CFakeFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    // A null graph means the filter is leaving. A null name is treated as empty, both in the log
    // and in the stored name.
    m_pLog->Add(pGraph ? "Join " + m_name + " " + Narrow(pName ? pName : L"") : "Leave " + m_name);
    m_pGraph = pGraph;
    m_graphName = pName ? pName : L"";
    return S_OK;
}

STDMETHODIMP CFakeFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

STDMETHODIMP_(ULONG) CFakeFilter::GetMiscFlags() { return m_bRenderer ? AM_FILTER_MISC_FLAGS_IS_RENDERER : 0; }

CFakePin* CFakeFilter::AddPin(PIN_DIRECTION dir, const std::string& name) {
    m_pins.emplace_back(new CFakePin(this, dir, name));
    // The pointer is borrowed and lasts as long as the filter. Adding more pins does not
    // invalidate it, as the vector moves only the owning pointers.
    return m_pins.back().get();
}

HRESULT CFakeFilter::NotifyGraph(LONG lEventCode) {
    if (!m_pGraph) return E_UNEXPECTED;
    IMediaEventSink* pSink = nullptr;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&pSink));
    if (FAILED(hr)) return hr;
    // The cast fixes which base's address goes into the event, since a filter with two bases has
    // more than one possible address.
    hr = pSink->Notify(lEventCode, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    pSink->Release();
    return hr;
}
