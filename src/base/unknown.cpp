// The COM object base: object counting and the non-delegating unknown.
#include "base/unknown.h"

std::atomic<LONG> CBaseObject::m_cObjects{0};

CBaseObject::CBaseObject(const WCHAR* pName) : m_pName(pName) { ++m_cObjects; }

CBaseObject::~CBaseObject() { --m_cObjects; }

LONG CBaseObject::ObjectsActive() { return m_cObjects.load(); }

// The count starts at 0, so the creator must take the first reference. Without an outer unknown
// the owner is the inner one, and delegated calls come back to this object's own count.
CUnknown::CUnknown(const WCHAR* pName, IUnknown* pUnk)
    : CBaseObject(pName),
      m_cRef(0),
      m_InnerUnknown(this),
      m_pUnknown(pUnk ? pUnk : &m_InnerUnknown) {}

CUnknown::CUnknown(const WCHAR* pName, IUnknown* pUnk, HRESULT* /*phr*/) : CUnknown(pName, pUnk) {}

CUnknown::~CUnknown() = default;

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The inner unknown is returned rather than the owner, so that an aggregating outer object
    // gets a pointer that controls this object's own lifetime.
    if (IsEqualGUID(riid, IID_IUnknown))
        return GetInterface(&m_InnerUnknown, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    // The result of the decrement is kept in a local, so just one of several concurrent releases
    // sees 0 and deletes.
    LONG cRef = --m_cRef;
    if (cRef == 0) {
        // Guard against a re-entrant release during destruction.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(cRef);
}

HRESULT GetInterface(IUnknown* pUnk, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}
