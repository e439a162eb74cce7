// The MP4 Recorder filter: its inner filters, pins and state changes.
#include "writer/mp4recorder.h"

#include <new>
#include <utility>

#include "base/pinsearch.h"
#include "tesselmux/muxguids.h"
#include "writer/mp4filewriter.h"
#include "writer/registration.h"
#include "writer/writerguids.h"

// The unique_ptr owns the recorder until Init has succeeded, so a failure at any step runs the
// destructor on a partly built object. On success the raw pointer goes out without a reference of
// its own, and *phr is left untouched.
CUnknown* CMp4Recorder::CreateInstance(IUnknown* pUnk, HRESULT* phr) {
    std::unique_ptr<CMp4Recorder> pRecorder(new (std::nothrow) CMp4Recorder(pUnk));
    HRESULT hr = pRecorder ? pRecorder->Init() : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        if (phr) *phr = hr;
        return nullptr;  // a recorder not yet handed out, with no reference: deleted here
    }
    return pRecorder.release();
}

CMp4Recorder::CMp4Recorder(IUnknown* pUnk)
    : CBaseFilter(L"tesselmux MP4 Recorder", pUnk, &m_csFilter, CLSID_TesselmuxMp4Recorder) {}

// Init may have returned early, so each member is tested before use.
CMp4Recorder::~CMp4Recorder() {
    // The inner link's pins hold each other's filters: broken first. Then the
    // inner filters leave the inner graph, which goes with this object.
    if (m_spMuxOutput) m_spMuxOutput->Disconnect();
    // Disconnect acts on one pin only, so each end of the link needs its own call.
    if (m_spWriterInput) m_spWriterInput->Disconnect();
    if (m_spMux) m_spMux->JoinFilterGraph(nullptr, nullptr);
    if (m_spWriter) m_spWriter->JoinFilterGraph(nullptr, nullptr);
    // The listed pointers point into m_Pins and go before the pins they name.
    m_Listed.clear();
    m_Pins.clear();  // each lets its inner input go
}

HRESULT CMp4Recorder::Init() {
    HRESULT hr = CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  m_spMux.OutVoid());
    if (FAILED(hr)) return hr;
    if (!m_spMux) return E_NOINTERFACE;
    hr = CreateWriter();
    if (FAILED(hr)) return hr;
    hr = QueryInnerInterfaces();
    if (FAILED(hr)) return hr;
    // In the inner graph before the link is made: the multiplexer reconnects its
    // output through its graph whenever an input is connected.
    hr = m_spMux->JoinFilterGraph(&m_Graph, L"multiplexer");
    if (FAILED(hr)) return hr;
    hr = m_spWriter->JoinFilterGraph(&m_Graph, L"writer");
    if (FAILED(hr)) return hr;
    m_spMuxOutput = FindFirstPin(m_spMux.Get(), PINDIR_OUTPUT, PinChoice::Any);
    m_spWriterInput = FindFirstPin(m_spWriter.Get(), PINDIR_INPUT, PinChoice::Any);
    if (!m_spMuxOutput || !m_spWriterInput) return VFW_E_NOT_FOUND;
    hr = m_Graph.ConnectDirect(m_spMuxOutput.Get(), m_spWriterInput.Get(), nullptr);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_csFilter);
    SyncPins();
    // SyncPins returns nothing, so an empty list is how Init learns that no pin could be made.
    return m_Listed.empty() ? E_OUTOFMEMORY : S_OK;
}

// The writer comes straight from its class, not through COM, and starts with no reference; the
// query for IBaseFilter puts the first one into m_spWriter. A null writer with hr still S_OK
// becomes E_OUTOFMEMORY.
HRESULT CMp4Recorder::CreateWriter() {
    HRESULT hr = S_OK;
    CUnknown* pWriter = CMp4FileWriter::CreateInstance(nullptr, &hr);
    if (!pWriter) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    hr = pWriter->NonDelegatingQueryInterface(IID_IBaseFilter, m_spWriter.OutVoid());
    if (FAILED(hr)) delete pWriter;  // never referenced
    return hr;
}

// Fills the members through which calls are passed on to the inner filters. The first failure, or
// a success that yields a null pointer, ends Init, so a recorder that is handed out has all seven
// set.
HRESULT CMp4Recorder::QueryInnerInterfaces() {
    const struct {
        IUnknown* pFrom;
        REFIID iid;
        void** ppv;
    } kRequired[] = {
        {m_spMux.Get(), IID_IMediaSeeking, m_spMuxSeeking.OutVoid()},
        {m_spMux.Get(), IID_IMpeg4MuxSettings, m_spMuxSettings.OutVoid()},
        {m_spMux.Get(), IID_IMpeg4MuxStatus, m_spMuxStatus.OutVoid()},
        {m_spMux.Get(), IID_IMpeg4MuxStatistics, m_spMuxStatistics.OutVoid()},
        {m_spMux.Get(), IID_IMpeg4MuxVersion, m_spMuxVersion.OutVoid()},
        {m_spWriter.Get(), IID_IFileSinkFilter2, m_spWriterSink.OutVoid()},
        {m_spWriter.Get(), IID_IMp4WriterSettings, m_spWriterSettings.OutVoid()},
    };
    for (const auto& required : kRequired) {
        const HRESULT hr = required.pFrom->QueryInterface(required.iid, required.ppv);
        if (FAILED(hr)) return hr;
        if (!*required.ppv) return E_NOINTERFACE;
    }
    return S_OK;
}

// The interfaces handed out are the recorder's own, not the inner filters' pointers: a query on an
// inner pointer would lead to the inner filter's identity instead of the recorder's. Each cast
// picks the base subobject whose vtable the caller expects.
STDMETHODIMP CMp4Recorder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IFileSinkFilter)) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (IsEqualGUID(riid, IID_IFileSinkFilter2)) return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (IsEqualGUID(riid, IID_IAMFilterMiscFlags)) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMpeg4MuxSettings)) return GetInterface(static_cast<IMpeg4MuxSettings*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMpeg4MuxStatus)) return GetInterface(static_cast<IMpeg4MuxStatus*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMpeg4MuxStatistics))
        return GetInterface(static_cast<IMpeg4MuxStatistics*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMpeg4MuxVersion)) return GetInterface(static_cast<IMpeg4MuxVersion*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMp4WriterSettings))
        return GetInterface(static_cast<IMp4WriterSettings*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CMp4Recorder::GetPinCount() { return static_cast<int>(m_Listed.size()); }

CBasePin* CMp4Recorder::GetPin(int n) {
    return n >= 0 && n < GetPinCount() ? m_Listed[static_cast<size_t>(n)] : nullptr;
}

// Pins are appended to m_Pins and never removed, which keeps their order stable. With inputs A and
// B connected and C and D free, the list is A, B, C. If A then loses its peer it becomes the first
// free one, and the list is A, B.
void CMp4Recorder::SyncPins() {
    CComRef<IEnumPins> pins;
    if (SUCCEEDED(m_spMux->EnumPins(pins.Out())) && pins) {
        CComRef<IPin> pin;
        while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
            PIN_DIRECTION dir = PINDIR_OUTPUT;
            bool bKnown = false;
            for (const auto& pOwn : m_Pins) bKnown = bKnown || pOwn->Inner() == pin.Get();
            // A failure of AddPinFor is not passed on; the input stays unknown and is tried again
            // at the next call.
            if (!bKnown && SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_INPUT) AddPinFor(pin.Get());
            pin.Reset();
        }
    }
    std::vector<CRecorderPin*> listed;
    bool bFreeListed = false;
    for (const auto& pOwn : m_Pins) {
        const bool bConnected = pOwn->IsInnerConnected();
        if (bConnected || !bFreeListed) listed.push_back(pOwn.get());
        bFreeListed = bFreeListed || !bConnected;
    }
    // An unchanged list keeps the pin version, so enumerators are not made stale without cause.
    if (listed == m_Listed) return;
    m_Listed = std::move(listed);
    IncrementPinVersion();
}

HRESULT CMp4Recorder::AddPinFor(IPin* pInner) {
    PIN_INFO info = {};
    HRESULT hr = pInner->QueryPinInfo(&info);
    if (FAILED(hr)) return hr;
    // QueryPinInfo adds a reference to the filter it returns; only the name is wanted here, so it
    // is given back at once.
    if (info.pFilter) info.pFilter->Release();
    CComRef<IMemInputPin> mem;
    hr = pInner->QueryInterface(IID_IMemInputPin, mem.OutVoid());
    if (FAILED(hr)) return hr;
    std::unique_ptr<CRecorderPin> pPin(new (std::nothrow) CRecorderPin(
        this, this, &m_csFilter, HoldReference(pInner), std::move(mem), info.achName));
    if (!pPin) return E_OUTOFMEMORY;
    // push_back can throw when the vector grows. The exception becomes an HRESULT here, and the
    // unique_ptr frees the pin.
    try {
        m_Pins.push_back(std::move(pPin));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Both inner filters are told to stop even when the first fails, and the recorder counts as
// stopped either way. The writer's failure is the one reported if both fail.
STDMETHODIMP CMp4Recorder::Stop() {
    CAutoLock lock(&m_csFilter);
    // The writer first: the multiplexer's last deliveries then meet a stopped pin.
    const HRESULT hrWriter = m_spWriter->Stop();
    const HRESULT hrMux = m_spMux->Stop();
    m_State = State_Stopped;
    return FAILED(hrWriter) ? hrWriter : hrMux;
}

STDMETHODIMP CMp4Recorder::Pause() {
    CAutoLock lock(&m_csFilter);
    // The writer first, so that it takes what the multiplexer sends as it pauses.
    const bool bFromStopped = m_State == State_Stopped;
    // The writer checks the file name and any existing file here, so a refusal returns before the
    // multiplexer has been touched.
    HRESULT hr = m_spWriter->Pause();
    if (FAILED(hr)) return hr;
    hr = m_spMux->Pause();
    if (FAILED(hr)) {
        // Only a writer that this call took out of the stopped state is stopped again; m_State has
        // not changed yet.
        if (bFromStopped) m_spWriter->Stop();
        return hr;
    }
    m_State = State_Paused;
    return S_OK;
}

// From stopped it goes through Pause, so the writer's checks and the writer-first order hold for a
// direct Run too. Pause takes m_csFilter a second time on this thread, which needs a re-entrant
// lock. If an inner Run then fails, m_State stays State_Paused.
STDMETHODIMP CMp4Recorder::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    m_tStart = tStart;
    HRESULT hr = m_spMux->Run(tStart);
    if (FAILED(hr)) return hr;
    // The writer last: an end of stream that reached it while paused is reported
    // as it runs.
    hr = m_spWriter->Run(tStart);
    if (FAILED(hr)) return hr;
    m_State = State_Running;
    return S_OK;
}

// The outer graph knows only the recorder, so the inner filters get their clock from here.
STDMETHODIMP CMp4Recorder::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CBaseFilter::SetSyncSource(pClock);
    if (FAILED(hr)) return hr;
    hr = m_spMux->SetSyncSource(pClock);
    if (FAILED(hr)) return hr;
    return m_spWriter->SetSyncSource(pClock);
}

const AMOVIESETUP_FILTER* CMp4Recorder::GetSetupData() { return &g_Mp4RecorderSetup; }

// The flag makes the graph count the recorder among the renderers whose EC_COMPLETE it waits for.
STDMETHODIMP_(ULONG) CMp4Recorder::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

// Does not take m_csFilter itself: an inner filter may raise an event while a state change holds
// that lock.
HRESULT CMp4Recorder::OnInnerEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
    return NotifyEvent(code, param1, param2);
}
