// CTestRenderer: records what arrives on its input.
#include "testrenderer.h"

#include "testguids.h"

namespace {

// Reads one sample into a record.
TestSample ReadSample(IMediaSample* pSample) {
    TestSample record;
    BYTE* pData = nullptr;
    LONG cb = pSample->GetActualDataLength();
    // The payload stays empty when the pointer can't be had or the length is zero, so a record
    // with no bytes is a normal result and not an error.
    if (SUCCEEDED(pSample->GetPointer(&pData)) && pData && cb > 0) record.bytes.assign(pData, pData + cb);
    HRESULT hr = pSample->GetTime(&record.tStart, &record.tStop);
    record.bHasTime = SUCCEEDED(hr);
    // VFW_S_NO_STOP_TIME is a success code, so a sample with only a start time gets both bHasTime
    // and bNoStopTime set, while a failure clears both.
    record.bNoStopTime = hr == VFW_S_NO_STOP_TIME;
    // Zeroing here keeps whatever GetTime left behind on failure out of the record, so untimed
    // records compare equal.
    if (!record.bHasTime) record.tStart = record.tStop = 0;
    record.bHasMediaTime = SUCCEEDED(pSample->GetMediaTime(&record.llMediaStart, &record.llMediaStop));
    if (!record.bHasMediaTime) record.llMediaStart = record.llMediaStop = 0;
    record.bSyncPoint = pSample->IsSyncPoint() == S_OK;
    record.bDiscontinuity = pSample->IsDiscontinuity() == S_OK;
    AM_MEDIA_TYPE* pmt = nullptr;
    // S_OK means a type change is attached. The type is allocated for the caller, so it is
    // assigned to the record first and freed afterwards.
    if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
        record.bHasMediaType = true;
        record.mediaType = *pmt;
        DeleteMediaType(pmt);
    }
    return record;
}

}  // namespace

// ---- the input pin ----------------------------------------------------------------------

CTestRendererPin::CTestRendererPin(CTestRenderer* pRenderer, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"CTestRendererPin", pRenderer, pLock, phr, L"Input"), m_pRenderer(pRenderer) {}

HRESULT CTestRendererPin::CheckMediaType(const CMediaType* pmt) {
    const TestTypePredicate& accept = m_pRenderer->m_Accept;
    // Calling an empty std::function throws, so the unset case has to be answered before the
    // predicate is used.
    if (!accept) return S_OK;
    return accept(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTestRendererPin::SetMediaType(const CMediaType* pmt) {
    // Recorded ahead of the base call, so the list shows a type even when the base then fails.
    m_pRenderer->RecordMediaType(*pmt);
    return CBaseInputPin::SetMediaType(pmt);
}

STDMETHODIMP CTestRendererPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Any answer but S_OK, success codes included, leaves the sample unrecorded and uncounted.
    if (hr != S_OK) return hr;
    const TestSample sample = ReadSample(pSample);
    m_pRenderer->RecordSample(sample);
    // The hook runs after the record is stored and with m_csRecord free, so it can call
    // ReceivedSamples() and find this sample there.
    if (m_pRenderer->m_OnReceive) m_pRenderer->m_OnReceive(sample);
    m_pRenderer->HoldIfPaused(pSample);
    // The post-increment gives a zero-based index: with m_nRefuseFrom at 2, the first two samples
    // answer S_OK and the third and later ones m_hrRefusal. Pause and Stop leave the counter
    // alone, so it runs on across runs.
    const long nSample = m_pRenderer->m_nReceived++;
    if (m_pRenderer->m_nRefuseFrom >= 0 && nSample >= m_pRenderer->m_nRefuseFrom) return m_pRenderer->m_hrRefusal;
    return S_OK;
}

STDMETHODIMP CTestRendererPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // While paused RecordEndOfStream answers false and nothing is sent here, yet the event below
    // is still set; Run sends the notice later.
    if (m_pRenderer->RecordEndOfStream()) m_pRenderer->NotifyEvent(EC_COMPLETE, S_OK, 0);
    // Waiters wake only once the graph has heard of it.
    m_pRenderer->m_evEndOfStream.Set();
    return S_OK;
}

STDMETHODIMP CTestRendererPin::BeginFlush() {
    m_pRenderer->RecordFlush(true);
    // Gives the held buffers back, so an upstream thread waiting for one can go on during the
    // flush.
    m_pRenderer->ReleaseHeldSamples();
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP CTestRendererPin::EndFlush() {
    m_pRenderer->RecordFlush(false);
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTestRendererPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    // Decided before the base call, so the base never sees a refused allocator.
    if (bReadOnly && m_pRenderer->m_bRefuseReadOnly) return E_FAIL;
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

// ---- the filter -------------------------------------------------------------------------

CTestRenderer::CTestRenderer(IUnknown* pUnk)
    : CBaseFilter(L"CTestRenderer", pUnk, &m_csFilter, CLSID_TestRenderer), m_InputPin(this, &m_csFilter, nullptr) {}

// m_Held stores raw pointers, whose references the vector's own destructor would not release.
CTestRenderer::~CTestRenderer() { ReleaseHeldSamples(); }

STDMETHODIMP CTestRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The cast selects the IAMFilterMiscFlags base, whose vtable differs from that of CBaseFilter.
    if (IsEqualGUID(riid, IID_IAMFilterMiscFlags)) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Marks the filter as one whose EC_COMPLETE the filter graph manager waits for.
STDMETHODIMP_(ULONG) CTestRenderer::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

CBasePin* CTestRenderer::GetPin(int n) { return n == 0 ? &m_InputPin : nullptr; }

STDMETHODIMP CTestRenderer::Pause() {
    CAutoLock lock(&m_csFilter);
    // Tested before the base call, which changes m_State. Going from running to paused keeps the
    // marks, so EC_COMPLETE isn't sent twice in one run. The lock order is m_csFilter, then
    // m_csRecord, as in Run.
    if (m_State == State_Stopped) {
        CAutoLock record(&m_csRecord);
        m_bEndOfStream = false;
        m_bCompleteSent = false;
        m_evEndOfStream.Reset();
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CTestRenderer::Run(REFERENCE_TIME tStart) {
    bool bNotify = false;
    HRESULT hr;
    {
        CAutoLock lock(&m_csFilter);
        hr = CBaseFilter::Run(tStart);
        if (FAILED(hr)) return hr;
        CAutoLock record(&m_csRecord);
        // Catches an end of stream that came while paused. If one arrives just after the base call
        // instead, RecordEndOfStream sees the running state and sets m_bCompleteSent, so only one
        // of the two sends the notice.
        if (m_bEndOfStream && !m_bCompleteSent) {
            m_bCompleteSent = true;
            bNotify = true;
        }
    }
    // Must follow the state change: a sample held before it is released here, and a later one
    // finds the filter running and isn't kept.
    ReleaseHeldSamples();
    if (bNotify) NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CTestRenderer::Stop() {
    HRESULT hr = CBaseFilter::Stop();
    // Released after the base call for the same reason as in Run, and whatever the base answered.
    ReleaseHeldSamples();
    return hr;
}

bool CTestRenderer::HoldIfPaused(IMediaSample* pSample) {
    CAutoLock lock(&m_csRecord);
    // The state is tested under the same lock that guards m_Held, so the test and the insertion
    // are one step to ReleaseHeldSamples.
    if (!m_bHoldWhilePaused || m_State != State_Paused) return false;
    pSample->AddRef();
    m_Held.push_back(pSample);
    return true;
}

size_t CTestRenderer::ReleaseHeldSamples() {
    std::vector<IMediaSample*> held;
    {
        CAutoLock lock(&m_csRecord);
        // Swapping under the lock hands each reference to exactly one caller: with three samples
        // held, the first call returns 3 and the next one 0.
        held.swap(m_Held);
    }
    for (IMediaSample* pSample : held) pSample->Release();  // outside the lock: it wakes the allocator's waiter
    return held.size();
}

void CTestRenderer::RecordSample(const TestSample& sample) {
    CAutoLock lock(&m_csRecord);
    m_Samples.push_back(sample);
}

void CTestRenderer::RecordMediaType(const CMediaType& mt) {
    CAutoLock lock(&m_csRecord);
    m_MediaTypes.push_back(mt);
}

bool CTestRenderer::RecordEndOfStream() {
    CAutoLock lock(&m_csRecord);
    ++m_nEndOfStream;
    m_bEndOfStream = true;
    // Every arrival is counted, but only the first one while running answers true: two in a row
    // give a count of 2 and one EC_COMPLETE.
    if (m_State != State_Running || m_bCompleteSent) return false;
    m_bCompleteSent = true;
    return true;
}

void CTestRenderer::RecordFlush(bool bBegin) {
    CAutoLock lock(&m_csRecord);
    if (bBegin)
        ++m_nBeginFlush;
    else
        ++m_nEndFlush;
}

std::vector<TestSample> CTestRenderer::ReceivedSamples() const {
    CAutoLock lock(&m_csRecord);
    // The returned copy is built before the lock is let go, so a concurrent RecordSample can't
    // disturb it.
    return m_Samples;
}

std::vector<TestSample> CTestRenderer::ReceivedSamplesFrom(size_t first) const {
    CAutoLock lock(&m_csRecord);
    // Keeps the iterator below in range: of five samples, first = 3 yields the last two and first
    // = 5 yields none.
    if (first >= m_Samples.size()) return {};
    return std::vector<TestSample>(m_Samples.begin() + static_cast<std::ptrdiff_t>(first), m_Samples.end());
}

std::vector<CMediaType> CTestRenderer::MediaTypes() const {
    CAutoLock lock(&m_csRecord);
    return m_MediaTypes;
}

std::vector<BYTE> CTestRenderer::ReceivedBytes() const {
    CAutoLock lock(&m_csRecord);
    std::vector<BYTE> bytes;
    for (const TestSample& sample : m_Samples) bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    return bytes;
}

int CTestRenderer::EndOfStreamCount() const {
    CAutoLock lock(&m_csRecord);
    return m_nEndOfStream;
}

int CTestRenderer::BeginFlushCount() const {
    CAutoLock lock(&m_csRecord);
    return m_nBeginFlush;
}

int CTestRenderer::EndFlushCount() const {
    CAutoLock lock(&m_csRecord);
    return m_nEndFlush;
}
