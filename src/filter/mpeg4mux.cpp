// The filter object: construction and destruction, interface lookup, pins and the
// input list, state changes, and the settings, status, statistics and version
// interfaces.
#include "filter/mpeg4mux.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "platform/strings.h"
#include "tesselmux/muxguids.h"

CUnknown* CMpeg4Mux::CreateInstance(IUnknown* pUnk, HRESULT* phr) {
    try {
        return new (std::nothrow) CMpeg4Mux(pUnk, phr);
    } catch (const std::bad_alloc&) {  // the filter lock could not be made
        if (phr) *phr = E_OUTOFMEMORY;
        return nullptr;
    }
}

CMpeg4Mux::CMpeg4Mux(IUnknown* pUnk, HRESULT* phr) : CMpeg4Mux(pUnk, phr, std::make_shared<CCritSec>()) {}

CMpeg4Mux::CMpeg4Mux(IUnknown* pUnk, HRESULT* phr, std::shared_ptr<CCritSec> spFilterLock)
    : CBaseFilter(nullptr, pUnk, spFilterLock.get(), CLSID_Mpeg4Mux),
      m_spFilterLock(std::move(spFilterLock)),
      m_csFilter(*m_spFilterLock),
      m_OutputPin(nullptr, this, phr, L"Output") {
    try {
        m_InputPins.reserve(MUX_MAX_INPUT_PINS);
    } catch (...) {
        // The list then grows on demand; AddInputPin copes with a failure.
    }
    {
        CAutoLock lock(&m_csFilter);  // the input list's lock, as for every later change of it
        AddInputPin();
    }
    CreateSeekingPassThru();
}

CMpeg4Mux::~CMpeg4Mux() {
    ReleaseInputPins();
    m_Tracks.Clear();
}

STDMETHODIMP CMpeg4Mux::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMpeg4MuxSettings) return GetInterface(static_cast<IMpeg4MuxSettings*>(this), ppv);
    if (riid == IID_IMpeg4MuxVersion) return GetInterface(static_cast<IMpeg4MuxVersion*>(this), ppv);
    if (riid == IID_IMpeg4MuxStatus) return GetInterface(static_cast<IMpeg4MuxStatus*>(this), ppv);
    if (riid == IID_IMpeg4MuxStatistics) return GetInterface(static_cast<IMpeg4MuxStatistics*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- pins and the input list ------------------------------------------------------

int CMpeg4Mux::GetPinCount() { return m_nInputPins + 1; }

CBasePin* CMpeg4Mux::GetPin(int n) {
    if (n == 0) return &m_OutputPin;
    return GetInputPin(n - 1);
}

CMpeg4MuxInputPin* CMpeg4Mux::GetInputPin(int i) {
    if (i < 0 || i >= m_nInputPins) return nullptr;
    return m_InputPins[static_cast<size_t>(i)];
}

CMpeg4MuxInputPin* CMpeg4Mux::CreateInputPin() {
    const int number = ++m_nLastPinNumber;
    const std::wstring name = FormatNumberedName(L"Input", number);
    HRESULT hr = S_OK;
    CMpeg4MuxInputPin* pPin = new (std::nothrow) CMpeg4MuxInputPin(nullptr, this, this, &hr, name.c_str(), number);
    if (!pPin) return nullptr;
    if (FAILED(hr)) {
        delete pPin;
        return nullptr;
    }
    static_cast<IPin*>(pPin)->AddRef();  // the list's reference
    return pPin;
}

bool CMpeg4Mux::AddInputPin() {
    CMpeg4MuxInputPin* pPin = CreateInputPin();
    if (!pPin) return false;
    try {
        m_InputPins.push_back(pPin);
    } catch (...) {
        delete pPin;  // never listed: nothing else refers to it yet
        return false;
    }
    ++m_nInputPins;
    return true;
}

void CMpeg4Mux::OnInputConnected() {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::OnInputConnected");
    CreateSeekingPassThru();
    ReconnectOutput();
    if (CountFreeInputs() != 1 && m_nInputPins < MUX_MAX_INPUT_PINS) {
        if (AddInputPin()) IncrementPinVersion();
    }
}

bool CMpeg4Mux::IsOtherInputFlushing(const CMpeg4MuxInputPin* pPin) {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::IsOtherInputFlushing");
    for (CMpeg4MuxInputPin* pOther : m_InputPins)
        if (pOther->StreamId() != pPin->StreamId() && pOther->IsConnected() && pOther->IsFlushing()) return true;
    return false;
}

int CMpeg4Mux::CountFreeInputs() {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::CountFreeInputs");
    int nFree = 0;
    for (CMpeg4MuxInputPin* pPin : m_InputPins)
        if (!pPin->IsConnected()) ++nFree;
    return nFree;
}

void CMpeg4Mux::ReleaseInputPins() {
    // Each input loses the list's reference: one that had no other is destroyed, one
    // still referenced from outside is detached and lives on without the filter.
    // A detached pin's peer is let go after the walk: its release may end the
    // upstream filter, which releases the pins it was connected to in turn.
    std::array<IPin*, MUX_MAX_INPUT_PINS> peers{};
    size_t nPeers = 0;
    {
        CAutoLock lock(&m_csFilter);
        CloseInputsToCalls();
        for (CMpeg4MuxInputPin* pPin : m_InputPins) {
            IPin* pPeer = nullptr;
            if (pPin->DetachFromFilter(&pPeer)) delete pPin;
            if (!pPeer) continue;
            if (nPeers < peers.size())
                peers[nPeers++] = pPeer;  // the list never holds more than 32 inputs
            else
                pPeer->Release();
        }
        m_InputPins.clear();
        m_nInputPins = 0;
    }
    for (size_t i = 0; i < nPeers; ++i) peers[i]->Release();
}

void CMpeg4Mux::CloseInputsToCalls() {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::CloseInputsToCalls");
    // The inputs stay listed until they are detached: the waits below hold on to them.
    m_bClosingInputs = true;
    for (CMpeg4MuxInputPin* pPin : m_InputPins) pPin->CloseToFilterCalls();
    // A delivery waiting for the output buffer gives up.
    if (IMemAllocator* pAllocator = m_OutputPin.Allocator()) pAllocator->Decommit();
    // By index: an input that a connection completing meanwhile adds is closed too.
    for (size_t i = 0; i < m_InputPins.size(); ++i) {
        CMpeg4MuxInputPin* pPin = m_InputPins[i];
        pPin->CloseToFilterCalls();
        if (!pPin->HasFilterCallsInFlight()) continue;
        // The calls may need the filter lock to finish.
        m_csFilter.Unlock();
        pPin->WaitForFilterCalls();
        m_csFilter.Lock();
    }
}

HRESULT CMpeg4Mux::RemoveInputPin(CMpeg4MuxInputPin* pPin) {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::RemoveInputPin");
    auto it = std::find(m_InputPins.begin(), m_InputPins.end(), pPin);
    if (it != m_InputPins.end()) {
        if (pPin->IsSeekingPin()) {
            pPin->SetSeekingPin(false);
            m_spSeekPassThru.reset();
        }
        m_InputPins.erase(it);
        delete pPin;
        --m_nInputPins;
        IncrementPinVersion();
    }
    return CreateSeekingPassThru();
}

HRESULT CMpeg4Mux::CreateSeekingPassThru() {
    if (m_nInputPins < 1) return S_OK;
    if (m_spSeekPassThru) return S_OK;
    HRESULT hr = S_OK;
    CMpeg4MuxInputPin* pFirst = GetInputPin(0);
    std::unique_ptr<CPosPassThru> spPassThru(
        new (std::nothrow) CPosPassThru(nullptr, GetOwner(), &hr, static_cast<IPin*>(pFirst)));
    if (!spPassThru) return E_OUTOFMEMORY;
    if (FAILED(hr)) return hr;
    // Bound only once it exists: a failure leaves no input marked as the seeking pin.
    m_spSeekPassThru = std::move(spPassThru);
    pFirst->SetSeekingPin(true);
    return S_OK;
}

// ---- the track registry -------------------------------------------------------------

void CMpeg4Mux::SetTrack(LONG streamId, LONG streamType, DWORD rate, LONG width, LONG height, LONG configSize,
                         const BYTE* config) {
    CAutoLock lock(&m_csFilter);
    m_Tracks.SetTrack(streamId, streamType, rate, width, height, configSize, config);
}

void CMpeg4Mux::RemoveTrack(LONG streamId) {
    CAutoLock lock(&m_csFilter);
    m_Tracks.RemoveTrack(streamId);
}

size_t CMpeg4Mux::WriteTrackTable(BYTE* pBuffer) {
    CAutoLock lock(&m_csFilter);
    return m_Tracks.WriteTrackTable(pBuffer);
}

// ---- state changes ---------------------------------------------------------------------

STDMETHODIMP CMpeg4Mux::Stop() {
    {
        CAutoLock lock(&m_csFilter);
        CBaseFilter::Stop();
        m_State = State_Stopped;
        m_Engine.InputsChanged();
    }
    EndRun();
    return S_OK;
}

void CMpeg4Mux::EndRun() {
    // The pins are inactive and the output's buffers decommitted: a delivery that
    // held the receive lock gives up, and no sample is taken any more.
    CAutoLock receiveLock(ReceiveLock());
    CAutoLock lock(&m_csFilter);
    // Unless another thread has started the filter again meanwhile.
    if (m_State == State_Stopped) m_Engine.EndRun();
}

STDMETHODIMP CMpeg4Mux::Pause() {
    bool bNoInput = false;
    HRESULT hr;
    {
        CAutoLock lock(&m_csFilter);
        hr = PauseUnderFilterLock(&bNoInput);
    }
    if (SUCCEEDED(hr) && bNoInput) EndStreamWithoutInputs();
    return hr;
}

STDMETHODIMP CMpeg4Mux::Run(REFERENCE_TIME tStart) {
    bool bNoInput = false;
    HRESULT hr = S_OK;
    {
        CAutoLock lock(&m_csFilter);
        // Paused here rather than by the base's Run, so that the end of stream for
        // no input goes downstream once the filter lock is let go.
        if (m_State == State_Stopped) hr = PauseUnderFilterLock(&bNoInput);
        if (SUCCEEDED(hr)) hr = CBaseFilter::Run(tStart);
        m_Engine.ResetLastStarts();
    }
    if (SUCCEEDED(hr) && bNoInput) EndStreamWithoutInputs();
    return hr;
}

HRESULT CMpeg4Mux::PauseUnderFilterLock(bool* pbNoInput) {
    CheckLockHeld(&m_csFilter, "CMpeg4Mux::PauseUnderFilterLock");
    *pbNoInput = m_State == State_Stopped && CountFreeInputs() == m_nInputPins;
    m_Engine.InputsChanged();
    return CBaseFilter::Pause();
}

void CMpeg4Mux::EndStreamWithoutInputs() {
    // As when every connected input has ended: no input will ever end this run.
    CAutoLock receiveLock(ReceiveLock());
    m_Engine.DeliverEndOfStreamIfAllEnded();
}

// ---- settings, status, statistics, version -----------------------------------------

STDMETHODIMP CMpeg4Mux::SetPassThrough(BYTE bPassThrough) {
    // Under the filter lock, which every state change holds: the filter cannot
    // leave the stopped state between the check and the change of mode.
    CAutoLock lock(&m_csFilter);
    if (m_State != State_Stopped) return E_FAIL;
    m_Engine.SetPassThrough(bPassThrough);
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetPassThrough(BYTE* pbPassThrough) {
    if (!pbPassThrough) return E_POINTER;
    *pbPassThrough = m_Engine.PassThrough();
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetStatus() { return m_Status; }

STDMETHODIMP CMpeg4Mux::GetStatistics(ULONGLONG* pTotalBits, ULONGLONG* pSampleCount) {
    if (!pTotalBits || !pSampleCount) return E_POINTER;
    *pTotalBits = m_Engine.Statistics().TotalBits();
    *pSampleCount = m_Engine.Statistics().SampleCount();
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::SetStatisticsCallback(CMuxStatisticsCallback* pCallback) {
    m_Engine.Statistics().SetCallback(pCallback);
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetStatisticsCallback(CMuxStatisticsCallback** ppCallback) {
    if (!ppCallback) return E_POINTER;
    *ppCallback = m_Engine.Statistics().Callback();
    return S_OK;
}

STDMETHODIMP CMpeg4Mux::GetVersionLabel(char* pszLabel, int cbLabel) {
    char keyword[1024];
    std::memset(keyword, 0, sizeof keyword);
    std::strncpy(keyword, GetVersionKeyword(), sizeof keyword - 1);
    return ParseVersionLabel(keyword, pszLabel, cbLabel);
}
