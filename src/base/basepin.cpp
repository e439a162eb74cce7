// CBasePin: the connection logic shared by input and output pins.
#include "base/basepin.h"

#include <cstring>
#include <new>

#include "base/basefilter.h"
#include "base/enummediatypes.h"
#include "platform/strings.h"

namespace {

// A type given with a connection request that names major type, subtype and
// format type is tried alone; any other is a filter on the enumerated types.
bool IsFullySpecified(const CMediaType* pmt) {
    return pmt && !pmt->IsPartiallySpecified() && !IsEqualGUID(pmt->subtype, GUID_NULL);
}

// Refusals of a type as such, as opposed to failures of the connection.
bool IsTypeRefusal(HRESULT hr) {
    // TryMediaTypes passes over these codes and remembers other failures, so a real error is not
    // hidden behind a list of unsuitable types.
    return hr == VFW_E_TYPE_NOT_ACCEPTED || hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_NO_ACCEPTABLE_TYPES;
}

}  // namespace

CBasePin::CBasePin(const WCHAR* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* /*phr*/,
                   const WCHAR* pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr),
      m_strName(pName ? pName : L""),
      m_dir(dir),
      m_pLock(pLock),
      m_pFilter(pFilter) {}

CBasePin::~CBasePin() {
    if (m_Connected) m_Connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualGUID(riid, IID_IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin has no count of its own: a reference to it keeps the whole filter alive, and releasing it
// never deletes the pin by itself.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

LONG CBasePin::GetMediaTypeVersion() { return m_TypeVersion; }

void CBasePin::IncrementTypeVersion() { ++m_TypeVersion; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive() { return S_OK; }

HRESULT CBasePin::Run(REFERENCE_TIME /*tStart*/) { return S_OK; }

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) { return m_mt.Set(*pmt); }

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION dir;
    HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr)) return hr;
    if (dir == m_dir) return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin* /*pReceivePin*/) { return S_OK; }

HRESULT CBasePin::GetMediaType(int /*iPosition*/, CMediaType* /*pMediaType*/) { return S_FALSE; }

bool CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }

// One attempt with one type: check it here, record the peer, let the peer accept, then complete.
// Each failure path drops the peer and calls BreakConnect, so TryMediaTypes can go on to the next
// candidate. The caller holds the lock and has checked that the pin is free and stopped.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        // Recorded before SetMediaType and ReceiveConnection, so overrides and calls back from the
        // peer already find this pin connected.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr)) return hr;
                // The peer has accepted by now and must be told to let go. When ReceiveConnection
                // itself fails, no such call is made.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        // S_FALSE from CheckMediaType is a refusal but passes SUCCEEDED, so returning it unchanged
        // would make the callers report a connection. Other failure codes go through as they are.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Still null when the type was refused before the peer was recorded.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr)) return hr;
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = nullptr;
        ULONG cFetched = 0;
        hr = pEnum->Next(1, &pMediaType, &cFetched);
        // The end of the list arrives here too, so this is the normal way out when no candidate
        // connected.
        if (hr != S_OK || cFetched != 1 || !pMediaType) {
            DeleteMediaType(pMediaType);
            return hrFailure;
        }
        const CMediaType* pCandidate = static_cast<const CMediaType*>(pMediaType);
        if (!pmt || pCandidate->MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, pCandidate);
            if (SUCCEEDED(hr)) {
                DeleteMediaType(pMediaType);
                return hr;
            }
            // The first real failure is kept: after VFW_E_TYPE_NOT_ACCEPTED, E_OUTOFMEMORY and
            // VFW_E_NOT_STOPPED from three candidates, the result is E_OUTOFMEMORY. The search
            // still tries the remaining types.
            if (!IsTypeRefusal(hr) && hrFailure == VFW_E_NO_ACCEPTABLE_TYPES) hrFailure = hr;
        }
        DeleteMediaType(pMediaType);
    }
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (IsFullySpecified(pmt)) return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    // The receiving pin's types are tried before this pin's own, so its order of preference
    // decides when both lists hold a workable type.
    IPin* apPins[2] = {pReceivePin, static_cast<IPin*>(this)};
    for (IPin* pPin : apPins) {
        IEnumMediaTypes* pEnum = nullptr;
        HRESULT hr = pPin->EnumMediaTypes(&pEnum);
        // A pin that cannot enumerate is skipped, leaving the other pin's list to settle the
        // connection.
        if (FAILED(hr) || !pEnum) continue;
        hr = TryMediaTypes(pReceivePin, pmt, pEnum);
        pEnum->Release();
        if (SUCCEEDED(hr)) return hr;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hrFailure == VFW_E_NO_ACCEPTABLE_TYPES) hrFailure = hr;
    }
    return hrFailure;
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    // The lock stays held through the whole negotiation, including the calls into the peer.
    return AgreeMediaType(pReceivePin, static_cast<const CMediaType*>(pmt));
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;

    // The connecting pin has tested only its own side, so direction and type are checked again
    // from here.
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType* pcmt = static_cast<const CMediaType*>(pmt);
    hr = CheckMediaType(pcmt);
    if (hr != S_OK) {
        BreakConnect();
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(pcmt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        // Any success code from CompleteConnect becomes plain S_OK for the connecting pin.
        if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    // The peer pointer is already null here, whereas DisconnectInternal calls BreakConnect with it
    // still set, so an override must cope with both.
    BreakConnect();
    return hr;
}

// Takes no lock and does not check the state; the caller must see to both. S_FALSE means there was
// nothing to disconnect.
HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected) return S_FALSE;
    HRESULT hr = BreakConnect();
    // A refusal by BreakConnect leaves the connection in place, with the peer still referenced.
    if (FAILED(hr)) return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    // Only this side is undone; the peer keeps its own pointer and reference until its Disconnect
    // is called.
    return DisconnectInternal();
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** ppPin) {
    if (!ppPin) return E_POINTER;
    CAutoLock lock(m_pLock);
    *ppPin = m_Connected;
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // Zeroed so that the caller does not find stray format or interface pointers in the
        // structure after the error.
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The caller receives this reference and has to release pFilter.
    if (m_pFilter) m_pFilter->AddRef();
    pInfo->dir = m_dir;
    CopyWideString(pInfo->achName, MAX_PIN_NAME, m_strName.c_str());
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir) return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (!Id) return E_POINTER;
    // Counts the terminating zero: "Input1" needs 7 characters, or 14 bytes where WCHAR is 2
    // bytes. The caller frees the block with CoTaskMemFree.
    size_t cb = (m_strName.size() + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
    if (!*Id) return E_OUTOFMEMORY;
    std::memcpy(*Id, m_strName.c_str(), cb);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    HRESULT hr = CheckMediaType(static_cast<const CMediaType*>(pmt));
    // Every answer other than S_OK, error codes included, is reported as S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    if (!*ppEnum) return E_OUTOFMEMORY;
    (*ppEnum)->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* /*pSelf*/, Quality /*q*/) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    // Stored without AddRef, so this pointer does not keep the sink alive.
    m_pQSink = piqc;
    return S_OK;
}
