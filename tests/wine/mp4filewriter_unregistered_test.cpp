// After regsvr32 /u of tesselmp4.ax: its filters (the MP4 File Writer, the MPEG
// Stream Adapter) are gone from the default DirectShow category, from the registry
// and from COM.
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
    std::vector<ListedFilter> filters;
    EXPECT_TRUE(SUCCEEDED(ListCategory(CLSID_LegacyAmFilterCategory, &filters)));
    for (const GUID& clsid : {CLSID_TesselmuxMp4FileWriter, CLSID_TesselmuxMpegStreamAdapter}) {
        SCOPED_TRACE(GuidToString(clsid));
        EXPECT_FALSE(RegistryKeyExists(L"CLSID\\" + GuidToString(clsid)));
        EXPECT_TRUE(WithClsid(filters, clsid).empty());
        CComRef<IBaseFilter> filter;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.OutVoid()),
                  REGDB_E_CLASSNOTREG);
    }
}

}  // namespace
