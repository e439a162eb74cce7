// What the module tells the system: the factory template table and the filter's
// setup data, the class factory entry points, unloading, and the version label
// through IMpeg4MuxVersion.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "base/dllentry.h"
#include "tesselmux/muxinterfaces.h"
#include "filter/registration.h"
#include "input/inputpintypes.h"
#include "muxfixture.h"
#include "tesselmux/muxguids.h"

namespace {

TEST(ModuleData, TemplateTableHoldsTheFilter) {
    // The count is asserted, not just expected, because the next line indexes the table and the
    // rest of the test reads that entry.
    ASSERT_EQ(g_cTemplates, 1);
    const CFactoryTemplate& t = g_Templates[0];
    EXPECT_STREQ(t.m_Name, L"Corvane(Tessel) MPEG-4 Multiplexer");
    EXPECT_TRUE(IsEqualGUID(*t.m_ClsID, CLSID_Mpeg4Mux));
    // Comparing function pointers ties the factory to the same create function that CreateMux
    // calls directly, so objects made either way come from one place.
    EXPECT_EQ(t.m_lpfnNew, &CMpeg4Mux::CreateInstance);
    EXPECT_EQ(t.m_lpfnInit, nullptr);
    // The address is compared, not the contents: the template has to refer to the very record that
    // the next test examines field by field.
    EXPECT_EQ(t.m_pAMovieSetup_Filter, &g_Mpeg4MuxSetup);
    // {1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C91}
    const GUID expected = {0x1f6af187, 0x8ecf, 0x48f8, {0x8a, 0xfe, 0xfe, 0xbe, 0x80, 0xef, 0x8c, 0x91}};
    EXPECT_TRUE(IsEqualGUID(CLSID_Mpeg4Mux, expected));
    // {1CC13159-5C65-41DB-9AD2-377A6DD0C5A7}
    const GUID category = {0x1cc13159, 0x5c65, 0x41db, {0x9a, 0xd2, 0x37, 0x7a, 0x6d, 0xd0, 0xc5, 0xa7}};
    EXPECT_TRUE(IsEqualGUID(CLSID_Mpeg4FilterCategory, category));
    EXPECT_STREQ(g_wszMpeg4FilterCategory, L" Corvane MPEG4 Filters");
}

TEST(ModuleData, SetupRecordsOfFilterAndPins) {
    const AMOVIESETUP_FILTER& f = g_Mpeg4MuxSetup;
    EXPECT_TRUE(IsEqualGUID(*f.clsID, CLSID_Mpeg4Mux));
    EXPECT_STREQ(f.strName, L"Corvane(Tessel) MPEG-4 Multiplexer");
    EXPECT_EQ(f.dwMerit, 0x00200000u);  // MERIT_DO_NOT_USE
    // The loop below reads lpPin[0] and lpPin[1], so the test stops here when the record does not
    // have both pins.
    ASSERT_EQ(f.nPins, 2u);
    const struct {
        const WCHAR* name;
        BOOL bOutput, bMany;
        const WCHAR* connectsTo;
        UINT nTypes;
    } pins[] = {{L"Input", FALSE, TRUE, L"Output", 8}, {L"Output", TRUE, FALSE, L"Input", 1}};
    for (UINT i = 0; i < 2; ++i) {
        const AMOVIESETUP_PIN& p = f.lpPin[i];
        EXPECT_STREQ(p.strName, pins[i].name);
        EXPECT_FALSE(p.bRendered);
        EXPECT_EQ(p.bOutput, pins[i].bOutput);
        EXPECT_FALSE(p.bZero);
        EXPECT_EQ(p.bMany, pins[i].bMany);
        EXPECT_TRUE(IsEqualGUID(*p.clsConnectsToFilter, GUID_NULL));
        EXPECT_STREQ(p.strConnectsToPin, pins[i].connectsTo);
        EXPECT_EQ(p.nMediaTypes, pins[i].nTypes);
    }
    // The input pairs in registration order, then the output's one pair.
    const GUID* inputs[][2] = {
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1},      {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6},
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio1Timed}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_Mpeg4MuxAudio6Timed},
        {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Payload},        {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo0},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo4},      {&MEDIATYPE_Video, &MEDIASUBTYPE_Mpeg4MuxVideo5},
    };
    // The comparison is by position, so reordering the registered pairs fails even when the set
    // stays the same. For example k = 4 has to be the MPEG-1 payload audio pair and k = 5 the
    // first video pair; the streamed k names the entry that differs.
    for (UINT k = 0; k < 8; ++k) {
        EXPECT_TRUE(IsEqualGUID(*f.lpPin[0].lpMediaType[k].clsMajorType, *inputs[k][0])) << k;
        EXPECT_TRUE(IsEqualGUID(*f.lpPin[0].lpMediaType[k].clsMinorType, *inputs[k][1])) << k;
    }
    EXPECT_TRUE(IsEqualGUID(*f.lpPin[1].lpMediaType[0].clsMajorType, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(*f.lpPin[1].lpMediaType[0].clsMinorType, MEDIASUBTYPE_Mpeg4MuxStream));
}

TEST(ModuleEntryPoints, ClassObjectForTheFilterOnly) {
    // The pointer starts as a non-null dummy, so finding null afterwards proves that the failing
    // call cleared it. It is set again before the second call for the same reason.
    void* pv = reinterpret_cast<void*>(1);
    // Two failures are told apart: a class id that is not in the template table gives
    // CLASS_E_CLASSNOTAVAILABLE, while the filter's own id with an interface that its factory
    // lacks gives E_NOINTERFACE.
    EXPECT_EQ(DllGetClassObject(CLSID_Mpeg4FilterCategory, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pv, nullptr);
    pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(CLSID_Mpeg4Mux, IID_IBaseFilter, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);

    IUnknown* pUnk = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Mpeg4Mux, IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    // A count of zero shows that the entry point handed over exactly one reference and that this
    // factory is gone before the next one is requested.
    EXPECT_EQ(pUnk->Release(), 0u);
    IClassFactory* pFactory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(pFilter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Mpeg4Mux));
    EXPECT_EQ(RefCount(pFilter), 1u);
    EXPECT_EQ(pFilter->Release(), 0u);
    EXPECT_EQ(pFactory->Release(), 0u);
}

TEST(ModuleEntryPoints, CanUnloadOnlyWithNothingAliveOrLocked) {
    // The object count covers the whole module, so an object left alive by an earlier test would
    // spoil the S_OK answers below. The test stops here rather than report misleading failures.
    ASSERT_EQ(CBaseObject::ObjectsActive(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* pFactory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the factory is alive
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
    ASSERT_EQ(pFactory->LockServer(TRUE), S_OK);
    // The factory goes while its lock stays, which shows that LockServer counts for the module and
    // not for the factory object it was called on.
    EXPECT_EQ(pFactory->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // a filter and a lock
    EXPECT_EQ(pFilter->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the lock
    // A second factory undoes the lock taken through the first one. It keeps the module loaded
    // itself while it lives, so it has to be released before the final check can answer S_OK.
    ASSERT_EQ(DllGetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
    ASSERT_EQ(pFactory->LockServer(FALSE), S_OK);
    EXPECT_EQ(pFactory->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

using FilterVersion = MuxFixture;

TEST_F(FilterVersion, LabelOfTheDefaultBuildIsHead) {
    IMpeg4MuxVersion* pVersion = nullptr;
    ASSERT_EQ(m_pFilter->QueryInterface(IID_IMpeg4MuxVersion, reinterpret_cast<void**>(&pVersion)), S_OK);
    const struct {
        // cbLabel counts the terminating null: 5 bytes just hold "HEAD", 3 bytes leave room for
        // two characters and the null, and 1 byte holds the null alone. Truncation still answers
        // S_OK.
        int cbLabel;
        const char* label;
    } cases[] = {{1024, "HEAD"}, {5, "HEAD"}, {3, "HE"}, {1, ""}};
    for (const auto& c : cases) {
        // The buffer is larger than the biggest cbLabel, so buf[1024] exists and can serve as the
        // guard byte checked below. Filling with 'x' makes a missing terminator or a write past
        // the limit visible.
        char buf[1100];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(pVersion->GetVersionLabel(buf, c.cbLabel), S_OK) << c.cbLabel;
        EXPECT_STREQ(buf, c.label) << c.cbLabel;
        EXPECT_EQ(buf[c.cbLabel], 'x') << "wrote past " << c.cbLabel;
    }
    EXPECT_EQ(pVersion->GetVersionLabel(nullptr, 16), E_POINTER);
    // The one reference left is the fixture's, as the version interface counts on the filter
    // itself.
    EXPECT_EQ(pVersion->Release(), 1u);
}

}  // namespace
