// The multiplexer aggregated by an outer object through COM: the inner object's
// own IUnknown, interfaces that delegate to the outer unknown, and the reference
// counts of both.
#include <gtest/gtest.h>

#include <cstring>

#include "comapartment.h"
#include "modulefile.h"
#include "platform/comref.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"

namespace {

// An outer object on the stack: answers IUnknown itself, asks the inner object for
// everything else, and counts its references without ever deleting itself.
class OuterUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (m_pInner) return m_pInner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }

    LONG m_cRef = 1;
    IUnknown* m_pInner = nullptr;  // the inner object's own IUnknown, not counted here
};

class MuxAggregation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_apartment.Result(), S_OK);
        ASSERT_TRUE(m_module.IsValid());
        ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, &m_outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&m_outer.m_pInner)),
                  S_OK);
        ASSERT_NE(m_outer.m_pInner, nullptr);
    }
    // Releasing the inner IUnknown ends the object: the module has no object left.
    void TearDown() override {
        if (m_outer.m_pInner) {
            EXPECT_EQ(m_outer.m_pInner->Release(), 0u);
        }
        m_outer.m_pInner = nullptr;
        EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
        EXPECT_EQ(m_outer.m_cRef, 1);
    }

    ComApartment m_apartment;
    LoadedMuxModule m_module;
    OuterUnknown m_outer;
};

TEST_F(MuxAggregation, InnerUnknownIsNotTheOuter) {
    EXPECT_NE(m_outer.m_pInner, static_cast<IUnknown*>(&m_outer));
    EXPECT_TRUE(m_module.Holds(*reinterpret_cast<void**>(m_outer.m_pInner))) << "vtable in the loaded module";
    // The inner IUnknown answers IUnknown with itself and counts on its own.
    IUnknown* pSelf = nullptr;
    ASSERT_EQ(m_outer.m_pInner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pSelf)), S_OK);
    EXPECT_EQ(pSelf, m_outer.m_pInner);
    EXPECT_EQ(pSelf->Release(), 1u);
    EXPECT_EQ(m_outer.m_pInner->AddRef(), 2u);
    EXPECT_EQ(m_outer.m_pInner->Release(), 1u);
    EXPECT_EQ(m_outer.m_cRef, 1);
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
}

TEST_F(MuxAggregation, InterfacesDelegateToTheOuterUnknown) {
    CComRef<IBaseFilter> filter;
    ASSERT_EQ(m_outer.m_pInner->QueryInterface(IID_IBaseFilter, filter.OutVoid()), S_OK);
    EXPECT_EQ(m_outer.m_cRef, 2) << "the interface's reference is the outer object's";
    EXPECT_EQ(filter->AddRef(), 3u);
    EXPECT_EQ(filter->Release(), 2u);
    // IUnknown through an inner interface is the outer object.
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)), S_OK);
    EXPECT_EQ(pIdentity, static_cast<IUnknown*>(&m_outer));
    EXPECT_EQ(m_outer.m_cRef, 3);
    pIdentity->Release();
    // Another interface through the inner interface goes round the outer object.
    CComRef<IMpeg4MuxVersion> version;
    ASSERT_EQ(filter->QueryInterface(IID_IMpeg4MuxVersion, version.OutVoid()), S_OK);
    EXPECT_EQ(m_outer.m_cRef, 3);
    char label[16] = {};
    EXPECT_EQ(version->GetVersionLabel(label, sizeof(label)), S_OK);
    EXPECT_STREQ(label, "HEAD");
    version.Reset();
    filter.Reset();
    EXPECT_EQ(m_outer.m_cRef, 1);
}

TEST_F(MuxAggregation, PinsNameTheAggregatedFilter) {
    CComRef<IBaseFilter> filter;
    ASSERT_EQ(m_outer.m_pInner->QueryInterface(IID_IBaseFilter, filter.OutVoid()), S_OK);
    CComRef<IPin> pin;
    ASSERT_EQ(filter->FindPin(L"Input1", pin.Out()), S_OK);
    PIN_INFO info = {};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, filter.Get());
    if (info.pFilter) info.pFilter->Release();
    pin.Reset();
    filter.Reset();
    EXPECT_EQ(m_outer.m_cRef, 1);
}

TEST(MuxAggregationRequest, OuterMayAskOnlyForIUnknown) {
    ComApartment apartment;
    ASSERT_EQ(apartment.Result(), S_OK);
    OuterUnknown outer;
    IBaseFilter* pFilter = reinterpret_cast<IBaseFilter*>(&outer);  // must be overwritten
    EXPECT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, &outer, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&pFilter)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pFilter, nullptr);
    EXPECT_EQ(outer.m_cRef, 1);
}

}  // namespace
