// The multiplexer created through COM from the registered server: its pins, its
// class id, its interfaces and its version label, with the references counted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comapartment.h"
#include "modulefile.h"
#include "platform/comref.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"

namespace {

// These tests create the multiplexer through COM, as an application would, and check what a client
// sees through the interfaces alone. The fixture gives each test a fresh filter held by one
// reference, and TearDown expects that reference to be the last. Every pin or interface a test
// obtains must therefore be released before its body ends, or the test fails there even if its own
// checks passed.
class MuxComObject : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_apartment.Result(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_filter.OutVoid()),
                  S_OK);
        ASSERT_TRUE(m_filter);
    }
    // The filter goes with the last reference: the test's own.
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no filter to release.
        if (m_filter) {
            EXPECT_EQ(m_filter.Reset(), 0u);
        }
    }

    // Declared before the filter so that it is destroyed after it: a reference still held is
    // released while the apartment exists.
    ComApartment m_apartment;
    CComRef<IBaseFilter> m_filter;
};

struct PinSeen {
    std::wstring name;
    PIN_DIRECTION dir;
};

TEST_F(MuxComObject, HasOutputThenInput1) {
    CComRef<IEnumPins> pins;
    ASSERT_EQ(m_filter->EnumPins(pins.Out()), S_OK);
    std::vector<PinSeen> seen;
    for (;;) {
        // A new holder in each round, so the previous pin is released before the next one is
        // fetched.
        CComRef<IPin> pin;
        ULONG cFetched = 0;
        if (pins->Next(1, pin.Out(), &cFetched) != S_OK) break;
        ASSERT_EQ(cFetched, 1u);
        PIN_INFO info = {};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        EXPECT_EQ(info.pFilter, m_filter.Get());
        // QueryPinInfo hands out a counted reference to the filter; keeping it would make the
        // count in TearDown nonzero.
        if (info.pFilter) info.pFilter->Release();
        seen.push_back({info.achName, info.dir});
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, L"Output");
    EXPECT_EQ(seen[0].dir, PINDIR_OUTPUT);
    EXPECT_EQ(seen[1].name, L"Input1");
    EXPECT_EQ(seen[1].dir, PINDIR_INPUT);
}

TEST_F(MuxComObject, FindsItsPinsByName) {
    // Pin names and whether FindPin must succeed.
    const struct {
        const WCHAR* pName;
        // "Input" is only a prefix of "Input1", so finding it would mean that names are not
        // compared whole.
        HRESULT hr;
    } cases[] = {{L"Output", S_OK}, {L"Input1", S_OK}, {L"Input2", VFW_E_NOT_FOUND}, {L"Input", VFW_E_NOT_FOUND}};
    for (const auto& c : cases) {
        CComRef<IPin> pin;
        EXPECT_EQ(m_filter->FindPin(c.pName, pin.Out()), c.hr);
        EXPECT_EQ(pin.Get() != nullptr, c.hr == S_OK);
        if (!pin) continue;
        LPWSTR pId = nullptr;
        ASSERT_EQ(pin->QueryId(&pId), S_OK);
        EXPECT_STREQ(pId, c.pName);
        // The id string is allocated for the caller, who frees it with the COM task allocator.
        CoTaskMemFree(pId);
    }
}

TEST_F(MuxComObject, ReportsItsClassId) {
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(m_filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Mpeg4Mux));
}

TEST_F(MuxComObject, OffersItsInterfacesOnOneIdentity) {
    CComRef<IUnknown> identity;
    // COM identity rule: asking any interface of an object for IUnknown must give the same
    // pointer, so this one is the reference for the loop.
    ASSERT_EQ(m_filter->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
    const IID* offered[] = {&IID_IBaseFilter,       &IID_IMediaFilter,     &IID_IPersist,
                            &IID_IMediaSeeking,     &IID_IAMovieSetup,     &IID_IMpeg4MuxSettings,
                            &IID_IMpeg4MuxVersion,  &IID_IMpeg4MuxStatus,  &IID_IMpeg4MuxStatistics};
    for (const IID* pIid : offered) {
        CComRef<IUnknown> itf;
        ASSERT_EQ(m_filter->QueryInterface(*pIid, itf.OutVoid()), S_OK);
        CComRef<IUnknown> back;
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, back.OutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    CComRef<IUnknown> none;
    EXPECT_EQ(m_filter->QueryInterface(IID_IClassFactory, none.OutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(none);
}

TEST_F(MuxComObject, QueryInterfaceCountsReferences) {
    // The test holds one reference; each interface handed out adds one.
    EXPECT_EQ(m_filter->AddRef(), 2u);
    EXPECT_EQ(m_filter->Release(), 1u);
    CComRef<IMpeg4MuxVersion> version;
    ASSERT_EQ(m_filter->QueryInterface(IID_IMpeg4MuxVersion, version.OutVoid()), S_OK);
    // The filter's reference, the version interface's and this one make 3, which shows that both
    // interfaces share one count. The Release after it restores 2.
    EXPECT_EQ(m_filter->AddRef(), 3u);
    EXPECT_EQ(m_filter->Release(), 2u);
    EXPECT_EQ(version.Reset(), 1u);
}

TEST_F(MuxComObject, VersionLabelOfTheTrunkBuildIsHead) {
    CComRef<IMpeg4MuxVersion> version;
    ASSERT_EQ(m_filter->QueryInterface(IID_IMpeg4MuxVersion, version.OutVoid()), S_OK);
    // Buffer size and the label it receives (cut to size - 1 characters).
    const struct {
        int cb;
        const char* pLabel;
    } cases[] = {{1024, "HEAD"}, {5, "HEAD"}, {3, "HE"}, {1, ""}};
    for (const auto& c : cases) {
        char buffer[1025];  // one byte more than the largest size, to see past the end
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(version->GetVersionLabel(buffer, c.cb), S_OK) << c.cb;
        EXPECT_STREQ(buffer, c.pLabel) << c.cb;
        // With size 3, "HE" and its terminator fill indexes 0 to 2, so index 3 must still hold the
        // 'x'.
        EXPECT_EQ(buffer[c.cb], 'x') << "nothing written past " << c.cb << " bytes";
    }
    EXPECT_EQ(version->GetVersionLabel(nullptr, 16), E_POINTER);
}

TEST_F(MuxComObject, SetupInterfaceRegistersNothing) {
    CComRef<IAMovieSetup> setup;
    ASSERT_EQ(m_filter->QueryInterface(IID_IAMovieSetup, setup.OutVoid()), S_OK);
    // S_FALSE is a success code, so a caller that tests with SUCCEEDED sees no failure.
    EXPECT_EQ(setup->Register(), S_FALSE);
}

}  // namespace
