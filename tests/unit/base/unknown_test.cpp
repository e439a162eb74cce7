// CUnknown: reference counts, interface lookup and aggregation by an outer object.
#include <gtest/gtest.h>

#include "base/memallocator.h"
#include "base/unknown.h"
#include "testpins.h"

namespace {

// {0B8C2A11-5D2E-4C1B-8E8F-6A0F2C3D4E10}
constexpr GUID CLSID_InnerObject = {0x0b8c2a11, 0x5d2e, 0x4c1b, {0x8e, 0x8f, 0x6a, 0x0f, 0x2c, 0x3d, 0x4e, 0x10}};

// An aggregatable object offering IPersist.
class CInner : public CUnknown, public IPersist {
public:
    // The count starts at 0, so whoever creates the object must take the first reference.
    explicit CInner(IUnknown* pUnk) : CUnknown(L"CInner", pUnk) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // A null ppv skips this branch and is left to the base class to answer.
        if (ppv && IsEqualGUID(riid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* pClassID) override {
        *pClassID = CLSID_InnerObject;
        return S_OK;
    }
};

// An outer object that aggregates a CInner and hands out its IPersist.
class COuter : public IUnknown {
public:
    COuter() {
        m_pInner = new CInner(this);
        // The outer needs this non-delegating unknown to control the inner's lifetime. References
        // taken through CInner's other interfaces would count on the outer itself.
        m_pInnerUnknown = m_pInner->GetNonDelegatingUnknown();
        m_pInnerUnknown->AddRef();  // the inner unknown: NonDelegatingAddRef
    }
    // Gives up the reference from the constructor, the one that keeps the inner alive.
    ~COuter() { m_pInnerUnknown->Release(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The outer answers for IUnknown itself, so that the aggregate has one identity; other
        // interfaces are looked up in the inner.
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_pInnerUnknown->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Reaching zero deletes nothing, as the object's scope ends its life. The count starts at 1
    // for the variable itself.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }  // lives on the stack

    ULONG m_cRef = 1;
    CInner* m_pInner;
    IUnknown* m_pInnerUnknown;
};

TEST(Unknown, StandaloneObjectCountsItsOwnReferences) {
    // The count covers all live objects, so the test compares against a starting value instead of
    // zero.
    LONG cObjects = CBaseObject::ObjectsActive();
    CInner* pInner = new CInner(nullptr);
    EXPECT_EQ(CBaseObject::ObjectsActive(), cObjects + 1);
    EXPECT_EQ(pInner->NonDelegatingAddRef(), 1u);

    // Without an outer unknown the owner is the object's own inner unknown.
    EXPECT_EQ(pInner->GetOwner(), pInner->GetNonDelegatingUnknown());
    IPersist* pPersist = nullptr;
    ASSERT_EQ(pInner->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    // One reference from NonDelegatingAddRef and one from the query make 2.
    EXPECT_EQ(RefCount(pPersist), 2u);

    IUnknown* pUnk = nullptr;
    ASSERT_EQ(pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, pInner->GetNonDelegatingUnknown());
    // The query for IUnknown raised the count to 3, so this release returns 2.
    EXPECT_EQ(pUnk->Release(), 2u);

    // A non-null start value shows that the failed query really clears the pointer.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(pPersist->QueryInterface(IID_IBaseFilter, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(pPersist->QueryInterface(IID_IPersist, nullptr), E_POINTER);

    EXPECT_EQ(pPersist->Release(), 1u);
    // The last reference goes here and destroys the object, which the object count below confirms.
    EXPECT_EQ(pInner->NonDelegatingRelease(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), cObjects);
}

TEST(Unknown, AggregatedObjectDelegatesToTheOuter) {
    COuter outer;
    // The creation reference of the inner object is the outer's only one.
    EXPECT_EQ(outer.m_pInner->GetOwner(), static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.m_cRef, 1u);

    IPersist* pPersist = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    // The interface's reference counts on the outer object.
    EXPECT_EQ(outer.m_cRef, 2u);
    pPersist->AddRef();
    EXPECT_EQ(outer.m_cRef, 3u);
    pPersist->Release();

    // IUnknown asked through an inner interface is the outer, never the inner.
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, static_cast<IUnknown*>(&outer));
    // Undoes the reference the query placed on the outer, taking it from 3 back to 2.
    pUnk->Release();
    CLSID clsid;
    EXPECT_EQ(pPersist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_InnerObject));
    pPersist->Release();
    EXPECT_EQ(outer.m_cRef, 1u);
}

// COM lets an aggregating creator ask for IUnknown alone, since it needs the non-delegating one to
// own the inner object.
TEST(Unknown, MemAllocatorAggregatesOnlyThroughIUnknown) {
    COuter outer;
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateMemAllocator(&outer, IID_IMemAllocator, &pv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pv, nullptr);

    IUnknown* pInner = nullptr;
    ASSERT_EQ(CreateMemAllocator(&outer, IID_IUnknown, reinterpret_cast<void**>(&pInner)), S_OK);
    // The inner's own unknown must differ from the outer, or the outer could not release the inner
    // separately.
    EXPECT_NE(pInner, static_cast<IUnknown*>(&outer));
    IMemAllocator* pAllocator = nullptr;
    ASSERT_EQ(pInner->QueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&pAllocator)), S_OK);
    // The allocator interface delegates, so its reference moves the outer from 1 to 2 and leaves
    // the inner's own count alone.
    EXPECT_EQ(outer.m_cRef, 2u);
    pAllocator->Release();
    EXPECT_EQ(outer.m_cRef, 1u);
    // Returns 0 because the creation reference was the only one counted on the inner.
    EXPECT_EQ(pInner->Release(), 0u);
}

TEST(Unknown, GetInterfaceRefusesANullOut) {
    CInner* pInner = new CInner(nullptr);
    pInner->NonDelegatingAddRef();
    EXPECT_EQ(GetInterface(pInner->GetNonDelegatingUnknown(), nullptr), E_POINTER);
    // Zero here also shows that the refused call took no reference.
    EXPECT_EQ(pInner->NonDelegatingRelease(), 0u);
}

}  // namespace
