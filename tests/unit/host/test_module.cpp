// A tiny server module for the host tests: the four entry points and one class
// (IPersist, aggregatable). DllRegisterServer writes its InprocServer32 key through
// the host's RegistrySetString and registers the class as a filter through the host's
// filter mapper; the module resolves both RegistrySetString and CoCreateInstance from
// the test executable.
#include <atomic>

#include "platform/registry.h"
#include "platform/strings.h"
#include "test_module.h"

namespace {

std::atomic<long> g_cObjects{0};

// The object: a non-delegating unknown for the outer object, and IPersist whose
// IUnknown methods go to the outer unknown (itself when not aggregated).
class CTestObject : public IPersist {
public:
    explicit CTestObject(IUnknown* pUnkOuter) : m_inner(this), m_pUnkOuter(pUnkOuter ? pUnkOuter : &m_inner) {
        ++g_cObjects;
    }
    IUnknown* Inner() { return &m_inner; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pUnkOuter->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pUnkOuter->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pUnkOuter->Release(); }
    STDMETHODIMP GetClassID(CLSID* pClassID) override {
        if (!pClassID) return E_POINTER;
        *pClassID = CLSID_HostTestObject;
        return S_OK;
    }

private:
    class CInner : public IUnknown {
    public:
        explicit CInner(CTestObject* pOwner) : m_pOwner(pOwner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            if (riid == IID_IUnknown) {
                *ppv = this;
            } else if (riid == IID_IPersist) {
                *ppv = static_cast<IPersist*>(m_pOwner);
            } else {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
        STDMETHODIMP_(ULONG) Release() override {
            ULONG cRef = --m_cRef;
            if (cRef == 0) delete m_pOwner;
            return cRef;
        }

    private:
        CTestObject* m_pOwner;
        std::atomic<ULONG> m_cRef{1};
    };

    virtual ~CTestObject() { --g_cObjects; }

    CInner m_inner;
    IUnknown* m_pUnkOuter;
};

class CTestFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter && riid != IID_IUnknown) return E_NOINTERFACE;
        CTestObject* pObject = new CTestObject(pUnkOuter);
        HRESULT hr = pObject->Inner()->QueryInterface(riid, ppv);
        pObject->Inner()->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

CTestFactory g_factory;

std::wstring ServerKey() { return L"CLSID\\" + GuidToString(CLSID_HostTestObject); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_HostTestObject) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return g_cObjects == 0 ? S_OK : S_FALSE; }

// Registers or unregisters the class as a filter in the default category through the
// filter mapper, which the module creates with the executable's CoCreateInstance.
HRESULT UpdateFilterRegistration(bool bRegister) {
    IFilterMapper2* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr)) return hr;
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 2;
    rf2.dwMerit = MERIT_UNLIKELY;
    hr = bRegister ? pMapper->RegisterFilter(CLSID_HostTestObject, L"Host test object", nullptr, nullptr, nullptr, &rf2)
                   : pMapper->UnregisterFilter(nullptr, nullptr, CLSID_HostTestObject);
    pMapper->Release();
    return hr;
}

}  // namespace

STDAPI DllRegisterServer() {
    HRESULT hr = RegistrySetString(ServerKey(), nullptr, L"Host test object");
    if (FAILED(hr)) return hr;
    std::wstring path = GetModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
    if (path.empty()) return E_FAIL;
    hr = RegistrySetString(ServerKey() + L"\\InprocServer32", nullptr, path);
    if (FAILED(hr)) return hr;
    return UpdateFilterRegistration(true);
}

STDAPI DllUnregisterServer() {
    HRESULT hr = UpdateFilterRegistration(false);
    if (FAILED(hr)) return hr;
    hr = RegistryDeleteTree(ServerKey());
    return FAILED(hr) ? hr : S_OK;
}
