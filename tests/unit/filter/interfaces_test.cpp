// The filter's interfaces: which ids it answers, that every answer counts on the
// one object (or on the outer unknown when aggregated), the seeking interface
// being the filter's own, and IAMovieSetup offering nothing to register.
#include <gtest/gtest.h>

#include "tesselmux/muxinterfaces.h"
#include "muxfixture.h"
#include "tesselmux/muxguids.h"

namespace {

// IID_IMediaPosition {56A868B2-0AD4-11CE-B03A-0020AF0BA770}: the automation
// position interface, which the filter does not offer.
const GUID kIID_IMediaPosition = {0x56a868b2, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

struct InterfaceCase {
    const char* name;
    const GUID* iid;
};

const InterfaceCase kOffered[] = {
    {"IMediaSeeking", &IID_IMediaSeeking},
    {"IMpeg4MuxSettings", &IID_IMpeg4MuxSettings},
    {"IMpeg4MuxVersion", &IID_IMpeg4MuxVersion},
    {"IMpeg4MuxStatus", &IID_IMpeg4MuxStatus},
    {"IMpeg4MuxStatistics", &IID_IMpeg4MuxStatistics},
    {"IBaseFilter", &IID_IBaseFilter},
    {"IMediaFilter", &IID_IMediaFilter},
    {"IPersist", &IID_IPersist},
    {"IAMovieSetup", &IID_IAMovieSetup},
    {"IUnknown", &IID_IUnknown},
};

using FilterInterfaces = MuxFixture;

TEST_F(FilterInterfaces, OffersItsIdsAndCountsOnTheFilter) {
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)), S_OK);
    EXPECT_EQ(RefCount(m_pFilter), 2u);
    for (const InterfaceCase& c : kOffered) {
        SCOPED_TRACE(c.name);
        IUnknown* pUnk = nullptr;
        ASSERT_EQ(m_pFilter->QueryInterface(*c.iid, reinterpret_cast<void**>(&pUnk)), S_OK);
        ASSERT_NE(pUnk, nullptr);
        EXPECT_EQ(RefCount(m_pFilter), 3u);  // the answer holds one reference on the filter
        // Every interface leads back to the same object.
        IUnknown* pBack = nullptr;
        ASSERT_EQ(pUnk->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pBack)), S_OK);
        EXPECT_EQ(pBack, pIdentity);
        pBack->Release();
        IBaseFilter* pFilter = nullptr;
        ASSERT_EQ(pUnk->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
        EXPECT_EQ(pFilter, m_pFilter);
        pFilter->Release();
        EXPECT_EQ(pUnk->Release(), 2u);
    }
    pIdentity->Release();
}

TEST_F(FilterInterfaces, SeekingIsTheFiltersOwn) {
    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)), S_OK);
    EXPECT_EQ(pSeeking, static_cast<IMediaSeeking*>(m_pMux));
    EXPECT_NE(m_pMux->SeekPassThru(), nullptr);
    EXPECT_NE(static_cast<void*>(pSeeking), static_cast<void*>(m_pMux->SeekPassThru()));
    pSeeking->Release();
}

TEST_F(FilterInterfaces, RefusesOtherIds) {
    const GUID* refused[] = {&kIID_IMediaPosition, &IID_IPin, &IID_IMemInputPin, &IID_IClassFactory,
                             &CLSID_Mpeg4Mux};
    for (const GUID* iid : refused) {
        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_pFilter->QueryInterface(*iid, &pv), E_NOINTERFACE);
        EXPECT_EQ(pv, nullptr);
    }
    EXPECT_EQ(m_pFilter->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
    EXPECT_EQ(RefCount(m_pFilter), 1u);
}

TEST_F(FilterInterfaces, ClassIdAndNoSetupData) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(m_pFilter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Mpeg4Mux));
    IAMovieSetup* pSetup = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&pSetup)), S_OK);
    EXPECT_EQ(pSetup->Register(), S_FALSE);  // registration goes through the module entry points only
    EXPECT_EQ(pSetup->Unregister(), S_FALSE);
    pSetup->Release();
}

// An outer object that aggregates the filter: it answers IUnknown itself and hands
// every other id to the filter's inner unknown.
class COuter : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        ++m_cQueries;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_pInner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }  // on the stack

    IUnknown* m_pInner = nullptr;
    LONG m_cRef = 1;
    int m_cQueries = 0;
};

TEST(FilterAggregation, InterfacesDelegateToTheOuterUnknown) {
    const LONG cObjects = CBaseObject::ObjectsActive();
    COuter outer;
    HRESULT hr = S_OK;
    CUnknown* pInnerObject = CMpeg4Mux::CreateInstance(&outer, &hr);
    ASSERT_NE(pInnerObject, nullptr);
    IUnknown* pInner = pInnerObject->GetNonDelegatingUnknown();
    pInner->AddRef();  // the outer's reference on the inner object
    outer.m_pInner = pInner;

    // Asked through the inner unknown: the interface counts on the outer.
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(pInner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
    EXPECT_EQ(outer.m_cRef, 2);
    EXPECT_EQ(RefCount(pInner), 1u);  // the inner count is the outer's one reference

    // Asked through one of the filter's interfaces: the outer answers.
    IMpeg4MuxSettings* pSettings = nullptr;
    const int cQueries = outer.m_cQueries;
    ASSERT_EQ(pFilter->QueryInterface(IID_IMpeg4MuxSettings, reinterpret_cast<void**>(&pSettings)), S_OK);
    EXPECT_EQ(outer.m_cQueries, cQueries + 1);
    EXPECT_EQ(outer.m_cRef, 3);
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(pSettings->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    EXPECT_EQ(pUnk, static_cast<IUnknown*>(&outer));  // identity is the outer's
    pUnk->Release();
    // The seeking interface, too, counts on the outer.
    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(pFilter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)), S_OK);
    EXPECT_EQ(outer.m_cRef, 4);
    pSeeking->Release();
    pSettings->Release();
    pFilter->Release();
    EXPECT_EQ(outer.m_cRef, 1);
    EXPECT_EQ(RefCount(pInner), 1u);

    EXPECT_EQ(pInner->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), cObjects);
}

}  // namespace
