// The class factory over g_Templates, DllGetClassObject and DllCanUnloadNow.
// This test program is the "module": it defines the template table.
#include <gtest/gtest.h>

#include "base/dllentry.h"
#include "testpins.h"
#include "testtemplates.h"

namespace {

// Gets class factories from DllGetClassObject, lets them create objects and checks the error
// codes, the reference counts and whether the module may be unloaded. GetFactory returns a factory
// with one reference, which the caller must release. Objects and server locks are counted for the
// whole module, so each test has to give back all it takes, or the unload test would fail at its
// first line.
IClassFactory* GetFactory(REFCLSID clsid) {
    IClassFactory* pFactory = nullptr;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
    return pFactory;
}

TEST(ClassFactory, DllGetClassObjectServesTheTableOnly) {
    // A value that is not null shows that the failed call clears the output pointer.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(CLSID_NULL, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pv, nullptr);
    // The class is known here, but its factory does not offer IPersist, hence a different code
    // from the one for an unknown class.
    EXPECT_EQ(DllGetClassObject(CLSID_FactoryObject, IID_IPersist, &pv), E_NOINTERFACE);
    EXPECT_EQ(DllGetClassObject(CLSID_FactoryObject, IID_IClassFactory, nullptr), E_POINTER);

    IUnknown* pUnk = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_FactoryObject, IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    IClassFactory* pFactory = nullptr;
    ASSERT_EQ(pUnk->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
    // Both pointers lead to the same factory, so one reference is left for pUnk.
    EXPECT_EQ(pFactory->Release(), 1u);
    EXPECT_EQ(pUnk->Release(), 0u);
}

TEST(ClassFactory, CreateInstanceAndAggregation) {
    IClassFactory* pFactory = GetFactory(CLSID_FactoryObject);
    ASSERT_NE(pFactory, nullptr);

    IPersist* pPersist = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    CLSID clsid;
    EXPECT_EQ(pPersist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_FactoryObject));
    // Without an outer object the new object lives by its own count, which ends here.
    EXPECT_EQ(pPersist->Release(), 0u);

    // An outer unknown may only ask for the inner IUnknown.
    CPinTestFilter* pOuter = new CPinTestFilter();
    pOuter->AddRef();
    IUnknown* pOuterUnknown = static_cast<IBaseFilter*>(pOuter);
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(pFactory->CreateInstance(pOuterUnknown, IID_IPersist, &pv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pv, nullptr);
    IUnknown* pInner = nullptr;
    // This IUnknown belongs to the inner object itself and has a count of its own, apart from the
    // outer's.
    ASSERT_EQ(pFactory->CreateInstance(pOuterUnknown, IID_IUnknown, reinterpret_cast<void**>(&pInner)), S_OK);
    ASSERT_EQ(pInner->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    EXPECT_EQ(RefCount(pOuterUnknown), 2u);  // the inner's interfaces count on the outer
    // Has to come before the inner's last Release, which deletes the object that pPersist points
    // into.
    pPersist->Release();
    EXPECT_EQ(pInner->Release(), 0u);
    EXPECT_EQ(pOuter->Release(), 0u);

    EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IPersist, nullptr), E_POINTER);
    EXPECT_EQ(pFactory->Release(), 0u);
}

TEST(ClassFactory, CreationFailures) {
    // Taken before any factory exists, so the loop can compare with it after each failed creation.
    LONG cObjects = CBaseObject::ObjectsActive();
    const struct {
        const CLSID* pClsid;
        HRESULT hr;
    } cases[] = {{&CLSID_FactoryNothing, E_OUTOFMEMORY}, {&CLSID_FactoryFailing, E_FAIL}};
    for (const auto& c : cases) {
        IClassFactory* pFactory = GetFactory(*c.pClsid);
        ASSERT_NE(pFactory, nullptr);
        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, &pv), c.hr);
        EXPECT_EQ(pv, nullptr);
        // The factory counts as an active object too, so it goes before the comparison.
        pFactory->Release();
        // A failed object was deleted again.
        EXPECT_EQ(CBaseObject::ObjectsActive(), cObjects);
    }
}

TEST(ClassFactory, DllCanUnloadNowCountsObjectsAndLocks) {
    // Needs a module without live objects or locks, which the tests before it must leave behind.
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* pFactory = GetFactory(CLSID_FactoryObject);
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the factory is an object of the module

    IUnknown* pObject = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&pObject)), S_OK);
    EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
    pFactory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    pObject->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // still locked

    // The lock belongs to the module and not to one factory, so a new factory can undo what the
    // released one locked.
    pFactory = GetFactory(CLSID_FactoryObject);
    EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
    pFactory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ClassFactory, InitRoutinesHearOfLoadingAndUnloading) {
    // The list is global; entries from earlier calls would spoil the count of two below.
    g_InitCalls.clear();
    DllInitClasses(TRUE);
    DllInitClasses(FALSE);
    // One entry for loading and one for unloading: of the classes in the table, only one has its
    // routine called.
    ASSERT_EQ(g_InitCalls.size(), 2u);
    EXPECT_TRUE(g_InitCalls[0].bLoading);
    EXPECT_FALSE(g_InitCalls[1].bLoading);
    EXPECT_TRUE(IsEqualGUID(g_InitCalls[0].clsid, CLSID_FactoryObject));
}

}  // namespace
