// Test filters and pins for the base class tests.
#include "testpins.h"

#include <algorithm>

// Builds media types and GUIDs for tests, and implements filters, pins and an allocator whose
// answers a test sets through public fields. The pins pass type questions to their PinTypes
// member, which logs each subtype checked. Other overrides typically record the call, then either
// return the configured result or go on to the base class. Logged allocator pointers carry no
// reference, so a test must keep those objects alive itself if it wants to use them.
CMediaType MakeType(const GUID& subtype) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

GUID TestSubtype(int n) {
    // Only the first field varies: n = 1 gives 0x5e1f0001. Different n therefore give different
    // GUIDs.
    GUID guid = {0x5e1f0000u + static_cast<uint32_t>(n), 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 0}};
    return guid;
}

// Release returns the count after the temporary AddRef is undone, which is the count before the
// call. The object must already hold a reference, or this Release would bring it to zero.
ULONG RefCount(IUnknown* pUnk) {
    pUnk->AddRef();
    return pUnk->Release();
}

// ---- CPinTestFilter ---------------------------------------------------------------------

CPinTestFilter::CPinTestFilter() : CBaseFilter(L"CPinTestFilter", nullptr, &m_csFilter, CLSID_BaseTestFilter) {}

CPinTestFilter::~CPinTestFilter() {
    // The body runs before members are destroyed, so m_csFilter, handed out by Lock(), still
    // exists while the pins go.
    for (CBasePin* pPin : m_Pins) delete pPin;
}

int CPinTestFilter::GetPinCount() { return static_cast<int>(m_Pins.size()); }

CBasePin* CPinTestFilter::GetPin(int n) {
    // With two pins, 0 and 1 are valid; -1 and 2 give null. The pointer returned carries no added
    // reference.
    if (n < 0 || n >= GetPinCount()) return nullptr;
    return m_Pins[static_cast<size_t>(n)];
}

void CPinTestFilter::AddPin(CBasePin* pPin) {
    CAutoLock lock(&m_csFilter);
    m_Pins.push_back(pPin);
    IncrementPinVersion();
}

// n must be a valid index. The pin is deleted whatever references remain on it, and later pins
// move down: after removing 0, the former pin 1 is pin 0.
void CPinTestFilter::RemovePin(int n) {
    CAutoLock lock(&m_csFilter);
    delete m_Pins[static_cast<size_t>(n)];
    m_Pins.erase(m_Pins.begin() + n);
    IncrementPinVersion();
}

// ---- PinTypes ---------------------------------------------------------------------------

HRESULT PinTypes::HrCheck(const CMediaType* pmt) {
    // Logged before the verdict, so refused types and repeated checks show up too.
    checked.push_back(pmt->subtype);
    // An empty accepted list refuses every type. Only the subtype is compared.
    bool bAccepted = std::any_of(accepted.begin(), accepted.end(),
                                 [&](const GUID& g) { return IsEqualGUID(g, pmt->subtype); });
    return bAccepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PinTypes::GetType(int iPosition, CMediaType* pmt) const {
    // S_FALSE marks the end of the list: with one type offered, position 0 delivers it and
    // position 1 ends it.
    if (iPosition < 0 || static_cast<size_t>(iPosition) >= offered.size()) return S_FALSE;
    return pmt->Set(offered[static_cast<size_t>(iPosition)]);
}

// ---- CTestOutputPin ---------------------------------------------------------------------

CTestOutputPin::CTestOutputPin(CBaseFilter* pFilter, CCritSec* pLock, const WCHAR* pName)
    : CBaseOutputPin(L"CTestOutputPin", pFilter, pLock, nullptr, pName) {}

HRESULT CTestOutputPin::CheckMediaType(const CMediaType* pmt) { return m_Types.HrCheck(pmt); }

HRESULT CTestOutputPin::GetMediaType(int iPosition, CMediaType* pmt) { return m_Types.GetType(iPosition, pmt); }

HRESULT CTestOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    // The proposal is kept as it arrived, even if sizing fails below.
    m_Requests.push_back(*pProp);
    m_Decided.push_back(pAlloc);
    // Count and size come from m_Wanted, alignment and prefix from the proposal. With the default
    // {2, 1000, 1, 0} and a proposal of alignment 16 and prefix 8, the request is {2, 1000, 16,
    // 8}.
    ALLOCATOR_PROPERTIES request = m_Wanted;
    request.cbAlign = pProp->cbAlign;
    request.cbPrefix = pProp->cbPrefix;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed yet grant less, so success alone is not enough. CStingyAllocator
    // grants 999 of 1000 and ends here.
    if (actual.cBuffers < m_Wanted.cBuffers || actual.cbBuffer < m_Wanted.cbBuffer) return E_FAIL;
    return S_OK;
}

HRESULT CTestOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    if (FAILED(m_hrInitAllocator)) return m_hrInitAllocator;
    return CBaseOutputPin::InitAllocator(ppAlloc);
}

HRESULT CTestOutputPin::Active() {
    ++m_nActive;
    // A configured failure skips the base class, but the attempt is already counted.
    if (FAILED(m_hrActive)) return m_hrActive;
    return CBaseOutputPin::Active();
}

HRESULT CTestOutputPin::Inactive() {
    ++m_nInactive;
    // Unlike in Active, the base class runs even when a failure is configured, so its own stop
    // work is still done; only the result is replaced.
    HRESULT hr = CBaseOutputPin::Inactive();
    return FAILED(m_hrInactive) ? m_hrInactive : hr;
}

HRESULT CTestOutputPin::Run(REFERENCE_TIME tStart) {
    ++m_nRun;
    m_tRun = tStart;
    return CBaseOutputPin::Run(tStart);
}

// ---- CTestInputPin ----------------------------------------------------------------------

CTestInputPin::CTestInputPin(CBaseFilter* pFilter, CCritSec* pLock, const WCHAR* pName)
    : CBaseInputPin(L"CTestInputPin", pFilter, pLock, nullptr, pName) {}

HRESULT CTestInputPin::CheckMediaType(const CMediaType* pmt) { return m_Types.HrCheck(pmt); }

HRESULT CTestInputPin::GetMediaType(int iPosition, CMediaType* pmt) { return m_Types.GetType(iPosition, pmt); }

HRESULT CTestInputPin::SetMediaType(const CMediaType* pmt) {
    ++m_nSetMediaType;
    return CBaseInputPin::SetMediaType(pmt);
}

STDMETHODIMP CTestInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    // A separate flag lets a test state requirements that are all zero.
    if (!m_bHasRequirements) return CBaseInputPin::GetAllocatorRequirements(pProps);
    *pProps = m_Requirements;
    return S_OK;
}

STDMETHODIMP CTestInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!m_pOffered) return CBaseInputPin::GetAllocator(ppAllocator);
    *ppAllocator = m_pOffered;
    // This reference belongs to the caller; m_pOffered itself holds none.
    m_pOffered->AddRef();
    return S_OK;
}

STDMETHODIMP CTestInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    // Both lists grow together, so equal indexes describe the same call, including calls the base
    // class then rejects.
    m_Notified.push_back(pAllocator);
    m_NotifiedReadOnly.push_back(bReadOnly);
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

// ---- CStingyAllocator -------------------------------------------------------------------

CStingyAllocator::CStingyAllocator() : CUnknown(L"CStingyAllocator", nullptr) {}

STDMETHODIMP CStingyAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMemAllocator)) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CStingyAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    // A configured failure leaves m_Granted and *pActual untouched.
    if (FAILED(m_hrSetProperties)) return m_hrSetProperties;
    m_Granted = *pRequest;
    m_Granted.cbBuffer = pRequest->cbBuffer - 1;
    *pActual = m_Granted;
    return S_OK;
}

STDMETHODIMP CStingyAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    *pProps = m_Granted;
    return S_OK;
}
