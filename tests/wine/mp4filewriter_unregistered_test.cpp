// After regsvr32 /u of tesselmp4.ax: its filters (the MP4 File Writer, the MPEG
// Stream Adapter, the MP4 Recorder) are gone from their categories, from the
// registry and from COM.
#include <gtest/gtest.h>

#include <vector>

#include "apartmenttest.h"
#include "filterlists.h"
#include "platform/comref.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "writer/writerguids.h"

namespace {

using Mp4WriterUnregistered = ApartmentTest<>;

TEST_F(Mp4WriterUnregistered, GoneFromTheCategoriesAndFromCom) {
    const struct {
        CLSID clsid;
        std::vector<GUID> categories;
    } kFilters[] = {
        {CLSID_TesselmuxMp4FileWriter, {CLSID_LegacyAmFilterCategory}},
        {CLSID_TesselmuxMpegStreamAdapter, {CLSID_LegacyAmFilterCategory}},
        {CLSID_TesselmuxMp4Recorder, {CLSID_LegacyAmFilterCategory, CLSID_MediaMultiplexerCategory}},
    };
    for (const auto& filter : kFilters) {
        SCOPED_TRACE(GuidToString(filter.clsid));
        EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(filter.clsid)));
        for (const GUID& category : filter.categories) {
            std::vector<ListedFilter> filters;
            EXPECT_TRUE(SUCCEEDED(ListCategory(category, &filters)));
            EXPECT_TRUE(WithClsid(filters, filter.clsid).empty()) << GuidToString(category);
        }
        CComRef<IBaseFilter> object;
        EXPECT_EQ(CoCreateInstance(filter.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, object.OutVoid()),
                  REGDB_E_CLASSNOTREG);
    }
}

}  // namespace
