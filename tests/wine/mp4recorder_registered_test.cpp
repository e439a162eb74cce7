// The MP4 Recorder of the registered tesselmp4.ax in Wine: listed in the default
// DirectShow category and the multiplexer category at MERIT_DO_NOT_USE with the
// multiplexer's registered input types; what Wine's capture graph builder does
// with it; and the release of a recorder that was connected in a graph lets COM
// unload both modules (nothing of the inner filters is left over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apartmenttest.h"
#include "base/pinsearch.h"
#include "filterlists.h"
#include "mapperfilterdata.h"
#include "platform/comref.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registryvalues.h"
#include "tesselmux/mp4filewriter.h"
#include "tesselmux/muxguids.h"
#include "testmediatypes.h"
#include "testsource.h"

namespace {

const WCHAR kRecorderName[] = L"tesselmux MP4 Recorder";
const DWORD kMeritDoNotUse = 0x00200000;

using Mp4RecorderRegistered = ApartmentTest<>;

// The registered record of a filter in a category instance key.
MapperFilterData FilterDataAt(const std::wstring& key) {
    std::vector<BYTE> bytes;
    MapperFilterData data;
    EXPECT_EQ(RegistryGetBinary(key, L"FilterData", &bytes), S_OK) << "no FilterData";
    EXPECT_TRUE(ParseMapperFilterData(bytes, &data));
    return data;
}

std::vector<std::pair<GUID, GUID>> TypesOf(const MapperPin& pin) {
    std::vector<std::pair<GUID, GUID>> types;
    for (const MapperMediaType& type : pin.types) types.emplace_back(type.major, type.minor);
    return types;
}

TEST_F(Mp4RecorderRegistered, ListedAsAMultiplexerWithTheMultiplexersInputTypes) {
    const MapperFilterData mux =
        FilterDataAt(CategoryInstanceKey(CLSID_LegacyAmFilterCategory, GuidToString(CLSID_Mpeg4Mux)));
    ASSERT_FALSE(mux.pins.empty());
    const struct {
        GUID category;
        std::wstring instance;
    } kListings[] = {
        {CLSID_LegacyAmFilterCategory, GuidToString(CLSID_TesselmuxMp4Recorder)},
        {CLSID_MediaMultiplexerCategory, kRecorderName},
    };
    for (const auto& listing : kListings) {
        SCOPED_TRACE(GuidToString(listing.category));
        std::vector<ListedFilter> filters;
        ASSERT_EQ(ListCategory(listing.category, &filters), S_OK);
        const std::vector<ListedFilter> mine = WithClsid(filters, CLSID_TesselmuxMp4Recorder);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].friendlyName, kRecorderName);
        const MapperFilterData data = FilterDataAt(CategoryInstanceKey(listing.category, listing.instance));
        EXPECT_EQ(data.dwMerit, kMeritDoNotUse);
        ASSERT_EQ(data.pins.size(), 1u);
        EXPECT_EQ(data.pins[0].dwFlags & 0x08u, 0u) << "an input pin";
        EXPECT_NE(data.pins[0].dwFlags & 0x04u, 0u) << "many instances";
        EXPECT_EQ(TypesOf(data.pins[0]), TypesOf(mux.pins[0]));
    }
}

// Wine's ICaptureGraphBuilder2::SetOutputFileName is a stub: it answers E_NOTIMPL
// and creates nothing, adds nothing to the graph and hands out no filter. (On
// Windows it creates the filter by its class id, adds it to the graph and sets
// the name through its IFileSinkFilter: the steps the graph tests take by hand.)
TEST_F(Mp4RecorderRegistered, WinesCaptureGraphBuilderCreatesNoRecorder) {
    CComRef<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               builder.OutVoid()),
              S_OK);
    CComRef<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.OutVoid()),
              S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
    IBaseFilter* pMux = reinterpret_cast<IBaseFilter*>(1);
    IFileSinkFilter* pSink = reinterpret_cast<IFileSinkFilter*>(1);
    EXPECT_EQ(builder->SetOutputFileName(&CLSID_TesselmuxMp4Recorder, L"C:\\recorded.mp4", &pMux, &pSink), E_NOTIMPL);
    CComRef<IEnumFilters> filters;
    ASSERT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    CComRef<IBaseFilter> filter;
    EXPECT_EQ(filters->Next(1, filter.Out(), nullptr), S_FALSE) << "the graph got a filter";
}

// A recorder connected in a graph, then released with the graph: COM unloads
// tesselmux.ax (the inner multiplexer and its pins are gone) and tesselmp4.ax.
TEST_F(Mp4RecorderRegistered, ReleaseLetsBothModulesUnload) {
    CComRef<IFilterGraph2> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                               graph.OutVoid()),
              S_OK);
    CComRef<IBaseFilter> recorder;
    ASSERT_EQ(CoCreateInstance(CLSID_TesselmuxMp4Recorder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               recorder.OutVoid()),
              S_OK);
    EXPECT_NE(GetModuleHandleW(L"tesselmux.ax"), nullptr);
    EXPECT_NE(GetModuleHandleW(L"tesselmp4.ax"), nullptr);
    CTestSource* pSource = new CTestSource();
    static_cast<IBaseFilter*>(pSource)->AddRef();
    pSource->SetMediaTypes({MakeFourCCVideoType("XVID", 176, 144, 400000)});
    ASSERT_EQ(graph->AddFilter(recorder.Get(), L"recorder"), S_OK);
    ASSERT_EQ(graph->AddFilter(pSource, L"source"), S_OK);
    {
        const CComRef<IPin> input = FindFirstPin(recorder.Get(), PINDIR_INPUT, PinChoice::Unconnected);
        ASSERT_TRUE(input);
        ASSERT_EQ(graph->ConnectDirect(pSource->OutputPin(), input.Get(), nullptr), S_OK);
    }
    graph.Reset();  // disconnects both
    EXPECT_EQ(static_cast<IBaseFilter*>(pSource)->Release(), 0u);
    EXPECT_EQ(recorder.Reset(), 0u);
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(L"tesselmux.ax"), nullptr) << "the inner multiplexer outlived the recorder";
    EXPECT_EQ(GetModuleHandleW(L"tesselmp4.ax"), nullptr);
}

}  // namespace
