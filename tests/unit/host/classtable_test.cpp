// CoCreateInstance over the host's class table: built-in classes, unknown classes, and
// a server module registered through its own DllRegisterServer and loaded by dlopen.
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/strings.h"
#include "test_module.h"

namespace {

// Drives CoCreateInstance against a registry that the fixture empties before and after each test.
// Built-in classes are created with no registration at all, while the module tests first call
// HostRegisterModule and then create the class that the module registered. Failing calls are
// checked for their result code and mostly also for a nulled output pointer. RefCount and COuter
// let the tests follow reference counts, the latter as the controlling object in aggregation.
// Registration has to come before creation, and interfaces are released before the module is
// unregistered.
const std::wstring kModulePath = Widen(TM_HOST_TEST_MODULE);

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}: registered nowhere.
constexpr CLSID kUnknownClsid = {0x0f1e2d3c, 0x4b5a, 0x6978, {0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0}};

// Reads the count by raising it and returning what Release reports, so the net change is zero. An
// object with one reference goes to 2 and back, giving 1. This relies on Release returning the
// exact count that remains.
ULONG RefCount(IUnknown* pUnk) {
    pUnk->AddRef();
    return pUnk->Release();
}

// An outer object that counts its references; it never deletes itself.
class COuter : public IUnknown {
public:
    // Answers IUnknown with itself, which makes the outer object the identity of the aggregate,
    // and passes other requests to the inner object. While m_pInner is still null, as during
    // creation, those requests end in E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        if (m_pInner) return m_pInner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Reaching zero deletes nothing because the tests keep the outer object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
    // Starts at 1 for the test itself, so a balanced sequence of calls ends at 1 again.
    ULONG m_cRef = 1;
    IUnknown* m_pInner = nullptr;
};

class ClassTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing here as well as in TearDown gives the test an empty registry whatever ran
        // earlier in the same process.
        HostRegistryClear();
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    }
    void TearDown() override {
        CoUninitialize();
        HostRegistryClear();
    }
};

TEST_F(ClassTableTest, UnknownClassIsNotRegistered) {
    // The non-null start value makes the later null check meaningful: the failing call itself has
    // to clear the pointer.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    EXPECT_EQ(nullptr, pv);
    // The class is still unknown, so E_POINTER here shows that a null output pointer is reported
    // in preference to the failed class lookup.
    EXPECT_EQ(E_POINTER, CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr));
}

TEST_F(ClassTableTest, ClassWithoutModuleKeyIsNotRegistered) {
    // A class key without InprocServer32 names no server.
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\" + GuidToString(kUnknownClsid), nullptr, L"no server"));
    void* pv = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
}

TEST_F(ClassTableTest, RegisteredPathThatCannotBeLoadedFails) {
    ASSERT_EQ(S_OK, RegistrySetString(L"CLSID\\" + GuidToString(kUnknownClsid) + L"\\InprocServer32", nullptr,
                                      L"/nonexistent/module.so"));
    void* pv = reinterpret_cast<void*>(1);
    // The class now names a server, so the result differs from REGDB_E_CLASSNOTREG: a path was
    // found, but the module behind it could not be loaded.
    EXPECT_EQ(HOST_E_MODULE_NOT_FOUND,
              CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_FALSE(HostLastModuleError().empty());
}

TEST_F(ClassTableTest, BuiltinClassesAnswerTheirInterfaces) {
    struct Case {
        const CLSID* clsid;
        const IID* iid;
    } cases[] = {
        {&CLSID_FilterGraph, &IID_IFilterGraph2},
        {&CLSID_FilterGraph, &IID_IMediaControl},
        {&CLSID_FilterGraph, &IID_IMediaEvent},
        {&CLSID_FilterMapper2, &IID_IFilterMapper2},
    };
    for (const Case& c : cases) {
        // One IUnknown pointer serves for each interface in the table, since COM interfaces start
        // with the three IUnknown methods and the loop calls nothing else.
        IUnknown* pUnk = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid, reinterpret_cast<void**>(&pUnk)));
        ASSERT_NE(nullptr, pUnk);
        // A count of 1 shows that creation left no extra reference behind; the Release that
        // follows then reports 0.
        EXPECT_EQ(1u, RefCount(pUnk));
        EXPECT_EQ(0u, pUnk->Release());
    }
}

TEST_F(ClassTableTest, BuiltinClassesRefuseAggregationAndUnknownInterfaces) {
    COuter outer;
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_FilterGraph, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_FilterMapper2, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
    // Both refused calls must leave the outer object's count where it started.
    EXPECT_EQ(1u, outer.m_cRef);
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IPin, &pv));
    EXPECT_EQ(nullptr, pv);
}

TEST_F(ClassTableTest, ModuleRegistersItselfAndItsClassIsCreated) {
    ASSERT_EQ(S_OK, HostRegisterModule(kModulePath)) << HostLastModuleError();
    std::wstring path;
    ASSERT_EQ(S_OK, HostGetServerPath(CLSID_HostTestObject, &path));
    EXPECT_EQ(kModulePath, path);
    // The module reached the filter mapper through CoCreateInstance.
    std::vector<HostFilterEntry> filters = HostListCategoryFilters(CLSID_LegacyAmFilterCategory);
    // Exactly one entry is expected, so a module that registered its filter twice would fail here
    // as well as one that did not register it.
    ASSERT_EQ(1u, filters.size());
    EXPECT_EQ(CLSID_HostTestObject, filters[0].clsid);
    EXPECT_EQ(static_cast<DWORD>(MERIT_UNLIKELY), filters[0].dwMerit);

    IPersist* pPersist = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_HostTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                                     reinterpret_cast<void**>(&pPersist)));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, pPersist->GetClassID(&clsid));
    EXPECT_EQ(CLSID_HostTestObject, clsid);
    EXPECT_EQ(1u, RefCount(pPersist));
    // The last reference goes before the module is unregistered, as the object's code lives in
    // that module.
    EXPECT_EQ(0u, pPersist->Release());

    // Unregistering has to undo both results of registration, the class key and the mapper entry.
    // Creation then fails just as for a class that was never registered.
    ASSERT_EQ(S_OK, HostUnregisterModule(kModulePath));
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(CLSID_HostTestObject)));
    EXPECT_TRUE(HostListCategoryFilters(CLSID_LegacyAmFilterCategory).empty());
    void* pv = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_HostTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &pv));
}

TEST_F(ClassTableTest, ModuleObjectIsAggregatedByTheGivenOuter) {
    ASSERT_EQ(S_OK, HostRegisterModule(kModulePath)) << HostLastModuleError();
    COuter outer;
    IUnknown* pInner = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_HostTestObject, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&pInner)));
    ASSERT_NE(nullptr, pInner);
    // Set without AddRef; pInner stays the test's own reference and is released separately below.
    outer.m_pInner = pInner;

    // The inner interface delegates its reference counting to the outer object.
    IPersist* pPersist = nullptr;
    ASSERT_EQ(S_OK, pInner->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)));
    EXPECT_EQ(2u, outer.m_cRef);
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(S_OK, pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)));
    // The query goes in through the inner object's IPersist but comes back with the outer object.
    // The outer count runs 1, 2 for pPersist, 3 for pIdentity, and back to 1 after the two
    // releases.
    EXPECT_EQ(static_cast<IUnknown*>(&outer), pIdentity);
    pIdentity->Release();
    pPersist->Release();
    EXPECT_EQ(1u, outer.m_cRef);
    // The IUnknown returned by creation keeps the inner object's own count, apart from the outer
    // one, so this Release reports 0 while the outer count stays at 1.
    EXPECT_EQ(0u, pInner->Release());

    // An aggregated object can only be asked for IUnknown.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_HostTestObject, &outer, CLSCTX_INPROC_SERVER, IID_IPersist, &pv));
    EXPECT_EQ(nullptr, pv);
}

TEST_F(ClassTableTest, RegistrationOfMissingModuleFails) {
    EXPECT_EQ(HOST_E_MODULE_NOT_FOUND, HostRegisterModule(L"/nonexistent/module.so"));
    // Unregistering a path that cannot be loaded reports the same error as registering it, rather
    // than passing as already done.
    EXPECT_EQ(HOST_E_MODULE_NOT_FOUND, HostUnregisterModule(L"/nonexistent/module.so"));
}

}  // namespace
