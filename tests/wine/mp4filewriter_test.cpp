// tesselmp4.ax registered with regsvr32: the MP4 File Writer in the default
// DirectShow category at MERIT_DO_NOT_USE (so that intelligent connection never
// picks it), and the filter object through COM: one input pin, a renderer,
// IFileSinkFilter, and no run without a file name; a thread that sent it samples
// does not keep the module loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apartmenttest.h"
#include "feedsource.h"
#include "filterlists.h"
#include "mapperfilterdata.h"
#include "platform/comref.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "registryvalues.h"
#include "stream/muxstreamtypes.h"
#include "stream/outputmediatype.h"
#include "stream/packet.h"
#include "stream/trackregistry.h"
#include "tesselmux/muxguids.h"
#include "writer/writerguids.h"

namespace {

const WCHAR kWriterName[] = L"tesselmux MP4 File Writer";
const DWORD kMeritDoNotUse = 0x00200000;

using Mp4WriterTest = ApartmentTest<>;

using Mp4WriterRegistered = Mp4WriterTest;

TEST_F(Mp4WriterRegistered, ListedInTheDefaultCategoryWithItsInputAndMerit) {
    std::vector<ListedFilter> filters;
    ASSERT_EQ(ListCategory(CLSID_LegacyAmFilterCategory, &filters), S_OK);
    const std::vector<ListedFilter> mine = WithClsid(filters, CLSID_TesselmuxMp4FileWriter);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].friendlyName, kWriterName);
    EXPECT_TRUE(mine[0].bHasFilterData);

    std::vector<BYTE> bytes;
    ASSERT_EQ(RegistryGetBinary(CategoryInstanceKey(CLSID_LegacyAmFilterCategory,
                                                    GuidToString(CLSID_TesselmuxMp4FileWriter)),
                                L"FilterData", &bytes),
              S_OK);
    MapperFilterData data;
    ASSERT_TRUE(ParseMapperFilterData(bytes, &data));
    EXPECT_EQ(data.dwMerit, kMeritDoNotUse);
    ASSERT_EQ(data.pins.size(), 1u);
    EXPECT_EQ(data.pins[0].dwFlags & 0x08u, 0u) << "an input pin";
    ASSERT_EQ(data.pins[0].types.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(data.pins[0].types[0].major, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(data.pins[0].types[0].minor, MEDIASUBTYPE_Mpeg4MuxStream));
}

TEST_F(Mp4WriterRegistered, MapperFindsItOnlyAtTheMeritIntelligentConnectionDoesNotUse) {
    const TypePair input = {MEDIATYPE_Stream, MEDIASUBTYPE_Mpeg4MuxStream};
    std::vector<ListedFilter> filters;
    ASSERT_EQ(MatchFilters(kMeritDoNotUse, &input, nullptr, &filters), S_OK);
    EXPECT_EQ(WithClsid(filters, CLSID_TesselmuxMp4FileWriter).size(), 1u);
    // MERIT_UNLIKELY (0x400000) and above: what intelligent connection considers.
    filters.clear();
    EXPECT_TRUE(SUCCEEDED(MatchFilters(0x00400000, &input, nullptr, &filters)));
    EXPECT_TRUE(WithClsid(filters, CLSID_TesselmuxMp4FileWriter).empty());
}

TEST_F(Mp4WriterRegistered, FilterHasOneInputIsARendererAndNamesItsFile) {
    CComRef<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               filter.OutVoid()),
              S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_TesselmuxMp4FileWriter));

    CComRef<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.Out()), S_OK);
    CComRef<IPin> pin, extra;
    ASSERT_EQ(pins->Next(1, pin.Out(), nullptr), S_OK);
    EXPECT_EQ(pins->Next(1, extra.Out(), nullptr), S_FALSE);
    PIN_INFO info = {};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    if (info.pFilter) info.pFilter->Release();
    EXPECT_EQ(std::wstring(info.achName), L"Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);

    CComRef<IAMFilterMiscFlags> flags;
    ASSERT_EQ(filter->QueryInterface(IID_IAMFilterMiscFlags, flags.OutVoid()), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER));

    CComRef<IFileSinkFilter> sink;
    ASSERT_EQ(filter->QueryInterface(IID_IFileSinkFilter, sink.OutVoid()), S_OK);
    LPOLESTR pName = reinterpret_cast<LPOLESTR>(1);
    EXPECT_EQ(sink->GetCurFile(&pName, nullptr), E_FAIL);
    EXPECT_EQ(pName, nullptr);
    // No run without a name.
    EXPECT_TRUE(FAILED(filter->Pause()));
    EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(sink->SetFileName(L"", nullptr), E_INVALIDARG);
    ASSERT_EQ(sink->SetFileName(L"C:\\out\\first.mp4", nullptr), S_OK);
    ASSERT_EQ(sink->SetFileName(L"C:\\out\\second.mp4", nullptr), S_OK);
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    ASSERT_EQ(sink->GetCurFile(&pName, &mt), S_OK);
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(std::wstring(pName), L"C:\\out\\second.mp4");
    CoTaskMemFree(pName);
    EXPECT_TRUE(IsEqualGUID(mt.majortype, GUID_NULL)) << "unconnected: no media type";
    EXPECT_EQ(mt.pbFormat, nullptr);
    // With a name the filter pauses (its pin is not connected) and stops again.
    EXPECT_EQ(filter->Pause(), S_OK);
    EXPECT_EQ(sink->SetFileName(L"C:\\out\\third.mp4", nullptr), VFW_E_WRONG_STATE);
    EXPECT_EQ(filter->Stop(), S_OK);
}

// A thread that stays alive after it sent the writer a sample, as a graph's
// streaming threads may: it sends one sample, reports, and waits to be let go.
struct SendingThread {
    CFeedSource* pFeed = nullptr;
    std::vector<BYTE> packet;
    HRESULT hrSent = E_PENDING;
    HANDLE hSent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hLetGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hThread = nullptr;

    static DWORD WINAPI Main(void* p) {
        SendingThread* pThis = static_cast<SendingThread*>(p);
        FeedSample sample;
        sample.bytes = pThis->packet;
        sample.tStop = 400000;
        sample.bSyncPoint = true;
        pThis->hrSent = pThis->pFeed->Send(sample);
        SetEvent(pThis->hSent);
        WaitForSingleObject(pThis->hLetGo, INFINITE);
        return 0;
    }
    ~SendingThread() {
        SetEvent(hLetGo);
        if (hThread) WaitForSingleObject(hThread, INFINITE), CloseHandle(hThread);
        CloseHandle(hSent);
        CloseHandle(hLetGo);
    }
};

// Once the writer is gone, COM unloads the module although a thread that sent it
// a sample still lives: the module keeps nothing of its own for such a thread (a
// module that stayed loaded for them would be unloaded only at process exit).
TEST_F(Mp4WriterRegistered, ThreadThatSentASampleDoesNotKeepTheModuleLoaded) {
    CComRef<IBaseFilter> writer;
    ASSERT_EQ(CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               writer.OutVoid()),
              S_OK);
    ASSERT_NE(GetModuleHandleW(L"tesselmp4.ax"), nullptr);
    CComRef<IFileSinkFilter> sink;
    ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, sink.OutVoid()), S_OK);
    WCHAR folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring file = std::wstring(folder) + L"tesselmp4_thread_test.mp4";
    ASSERT_EQ(sink->SetFileName(file.c_str(), nullptr), S_OK);

    // The multiplexer's output type for one MPEG-4 video track, and its first frame.
    CTrackRegistry tracks;
    const BYTE config[5] = {0x00, 0x00, 0x01, 0xB0, 0x01};
    tracks.SetTrack(1, MUXSTREAM_MPEG4_VIDEO, 25000, 176, 144, sizeof(config), config);
    COutputMediaType type;
    ASSERT_EQ(type.Build(tracks), S_OK);
    const BYTE frame[5] = {0x00, 0x00, 0x01, 0xB6, 0x00};
    SendingThread sender;
    sender.packet.resize(PacketLength(sizeof(frame), false));
    size_t cb = 0;
    ASSERT_EQ(WritePacket(sender.packet.data(), sender.packet.size(), 1, false, 0, frame, sizeof(frame), &cb), S_OK);

    CFeedSource* pFeed = new CFeedSource(type.Type());
    static_cast<IBaseFilter*>(pFeed)->AddRef();
    sender.pFeed = pFeed;
    CComRef<IPin> input;
    ASSERT_EQ(writer->FindPin(L"Input", input.Out()), S_OK);
    ASSERT_EQ(pFeed->OutputPin()->Connect(input.Get(), &type.Type()), S_OK);
    ASSERT_EQ(writer->Pause(), S_OK);
    ASSERT_EQ(static_cast<IBaseFilter*>(pFeed)->Pause(), S_OK);
    sender.hThread = CreateThread(nullptr, 0, SendingThread::Main, &sender, 0, nullptr);
    ASSERT_NE(sender.hThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(sender.hSent, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(sender.hrSent, S_OK);

    // Stopped before the stream's end: the run's file is completed.
    EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Stop(), S_OK);
    EXPECT_EQ(writer->Stop(), S_OK);
    EXPECT_EQ(pFeed->OutputPin()->Disconnect(), S_OK);
    EXPECT_EQ(input->Disconnect(), S_OK);
    input.Reset();
    sink.Reset();
    EXPECT_EQ(writer.Reset(), 0u);
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(L"tesselmp4.ax"), nullptr) << "the module stayed loaded for the sending thread";
    SetEvent(sender.hLetGo);
    EXPECT_EQ(static_cast<IBaseFilter*>(pFeed)->Release(), 0u);
    EXPECT_NE(DeleteFileW(file.c_str()), FALSE) << "the stop kept the file";
}

}  // namespace
