// The snapshot filter enumerator of the host's graph.
#include "host/enumfilters.h"

#include <atomic>
#include <mutex>

namespace {

// Walks a private copy of a filter list, so later changes to the graph's own list do not disturb a
// walk in progress. Each copied pointer holds a reference from constructor to destructor. The list
// stays fixed after construction, so m_mutex has only the position m_nPos to guard, and Clone
// starts a new enumerator from the same list and position.
class CEnumFilters : public IEnumFilters {
public:
    CEnumFilters(const std::vector<IBaseFilter*>& filters, size_t nPos) : m_filters(filters), m_nPos(nPos) {
        for (IBaseFilter* pFilter : m_filters) pFilter->AddRef();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumFilters) {
            *ppv = static_cast<IEnumFilters*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override {
        // Kept in a local, since the member is gone once the object deletes itself.
        ULONG cRef = --m_cRef;
        if (cRef == 0) delete this;
        return cRef;
    }

    STDMETHODIMP Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) override {
        if (!ppFilter) return E_POINTER;
        // Without the count, a caller asking for several could not tell how many entries were
        // filled.
        if (cFilters > 1 && !pcFetched) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        ULONG nFetched = 0;
        // With three filters and the position at 2, a request for two stores one, reports 1 and
        // returns S_FALSE.
        while (nFetched < cFilters && m_nPos < m_filters.size()) {
            ppFilter[nFetched] = m_filters[m_nPos++];
            ppFilter[nFetched++]->AddRef();
        }
        if (pcFetched) *pcFetched = nFetched;
        return nFetched == cFilters ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cFilters) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t nLeft = m_filters.size() - m_nPos;
        // Compared with what is left instead of added first, so a huge count cannot wrap the
        // position.
        if (cFilters > nLeft) {
            m_nPos = m_filters.size();
            return S_FALSE;
        }
        m_nPos += cFilters;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nPos = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        *ppEnum = new CEnumFilters(m_filters, m_nPos);
        return S_OK;
    }

private:
    // Private, so outside code can end the object only through Release.
    virtual ~CEnumFilters() {
        for (IBaseFilter* pFilter : m_filters) pFilter->Release();
    }

    // Starts at one: the reference handed to the caller of CreateFilterEnumerator or Clone.
    std::atomic<ULONG> m_cRef{1};
    std::mutex m_mutex;
    std::vector<IBaseFilter*> m_filters;
    size_t m_nPos;
};

}  // namespace

HRESULT CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters, IEnumFilters** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new CEnumFilters(filters, 0);
    return S_OK;
}
