// After regsvr32 /u of tesselmp4.ax: the MP4 File Writer is gone from the default
// DirectShow category, from the registry and from COM.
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

TEST_F(Mp4WriterUnregistered, GoneFromTheCategoryAndFromCom) {
    EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(CLSID_TesselmuxMp4FileWriter)));
    std::vector<ListedFilter> filters;
    EXPECT_TRUE(SUCCEEDED(ListCategory(CLSID_LegacyAmFilterCategory, &filters)));
    EXPECT_TRUE(WithClsid(filters, CLSID_TesselmuxMp4FileWriter).empty());
    CComRef<IBaseFilter> filter;
    EXPECT_EQ(CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               filter.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
