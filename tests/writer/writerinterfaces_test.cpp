// The registered MP4 File Writer's own interfaces, through COM: IMp4WriterSettings
// (defaults, refusals, which settings wait for the stopped state),
// IFileSinkFilter2 (a run without AM_FILE_OVERWRITE refuses an existing file),
// IPersistStream (a round trip keeps name, mode and settings; short or foreign
// data is refused and changes nothing; the dirty flag), and IMediaSeeking of an
// unconnected writer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "memorystream.h"
#include "platform/comref.h"
#include "recordingmodules.h"
#include "tesselmux/mp4filewriter.h"
#include "testfolder.h"

namespace {

// HRESULT_FROM_WIN32(ERROR_FILE_EXISTS).
const HRESULT kFileExists = static_cast<HRESULT>(0x80070050);

// Each test gets its own temporary folder and a newly created writer, seen through its settings,
// file sink and persistence interfaces, which are references to one COM object. The tests change
// state through one interface and read it back through another, so a setting saved by persist must
// be what sink and settings report. Setup starts COM, registers the modules and only then creates
// the writer. Teardown releases in the opposite order and expects no reference to remain, so a
// test has to give back what it takes.
class WriterInterfaces : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be running on this thread before the writer can be created. A failed ASSERT
        // below skips the test body but TearDown still runs.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(folder.Ok());
        ASSERT_EQ(RegisterRecordingModules(), S_OK);
        writer = NewWriter();
        ASSERT_TRUE(writer);
        ASSERT_EQ(writer->QueryInterface(IID_IMp4WriterSettings, settings.OutVoid()), S_OK);
        ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter2, sink.OutVoid()), S_OK);
        ASSERT_EQ(writer->QueryInterface(IID_IPersistStream, persist.OutVoid()), S_OK);
    }
    // The three interface references go first, because each one keeps the writer alive and the
    // last Reset is expected to reach 0. All of this must precede CoUninitialize; the members' own
    // destructors would run only after it.
    void TearDown() override {
        settings.Reset();
        sink.Reset();
        persist.Reset();
        if (writer) {
            EXPECT_EQ(writer.Reset(), 0u);
        }
        CoUninitialize();
    }
    static CComRef<IBaseFilter> NewWriter() {
        CComRef<IBaseFilter> filter;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. On failure the caller gets an empty reference.
        EXPECT_EQ(CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   filter.OutVoid()),
                  S_OK);
        return filter;
    }
    // Returns an empty string when the call fails or there is no name, so a comparison fails
    // instead of reading through null. The string from GetCurFile belongs to the caller, so it is
    // copied before it is freed.
    std::wstring CurrentName() {
        LPOLESTR pName = nullptr;
        if (FAILED(sink->GetCurFile(&pName, nullptr)) || !pName) return L"";
        std::wstring name = pName;
        CoTaskMemFree(pName);
        return name;
    }

    // Declared first and so destroyed last: the folder is removed after the writer's references
    // are gone.
    CTestFolder folder{"tm_writerinterfaces"};
    CComRef<IBaseFilter> writer;
    CComRef<IMp4WriterSettings> settings;
    CComRef<IFileSinkFilter2> sink;
    CComRef<IPersistStream> persist;
};

TEST_F(WriterInterfaces, SettingsHaveTheirDefaultsAndRefuseBadValues) {
    // 7 is none of the expected defaults, so a getter that returns S_OK without storing anything
    // fails the comparison.
    DWORD action = 7, mode = 7;
    REFERENCE_TIME tFragment = 7;
    BOOL bFast = 7, bOffsets = 7;
    EXPECT_EQ(settings->GetStopAction(&action), S_OK);
    EXPECT_EQ(action, static_cast<DWORD>(MP4_STOP_KEEP));
    EXPECT_EQ(settings->GetFragmentDuration(&tFragment), S_OK);
    EXPECT_EQ(tFragment, 0);
    EXPECT_EQ(settings->GetFastStart(&bFast), S_OK);
    EXPECT_EQ(bFast, FALSE);
    EXPECT_EQ(settings->GetCompositionOffsetsInMediaTimes(&bOffsets), S_OK);
    EXPECT_EQ(bOffsets, FALSE);
    EXPECT_EQ(sink->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, static_cast<DWORD>(AM_FILE_OVERWRITE));

    EXPECT_EQ(settings->SetStopAction(2), E_INVALIDARG);
    EXPECT_EQ(settings->SetFragmentDuration(-1), E_INVALIDARG);
    EXPECT_EQ(sink->SetMode(2), E_INVALIDARG);
    EXPECT_EQ(settings->GetStopAction(nullptr), E_POINTER);
    EXPECT_EQ(settings->GetFragmentDuration(nullptr), E_POINTER);
    EXPECT_EQ(settings->GetFastStart(nullptr), E_POINTER);
    EXPECT_EQ(settings->GetCompositionOffsetsInMediaTimes(nullptr), E_POINTER);
    EXPECT_EQ(sink->GetMode(nullptr), E_POINTER);

    // Set and read back; fragments and fast start exclude each other.
    EXPECT_EQ(settings->SetFastStart(TRUE), S_OK);
    // Reference times count 100 ns units, so 20000000 is 2 seconds. Whichever of the two settings
    // is on blocks the other, and the refused call must leave both as they were; the first has to
    // be switched off before the second is accepted.
    EXPECT_EQ(settings->SetFragmentDuration(20000000), E_INVALIDARG);
    EXPECT_EQ(settings->GetFastStart(&bFast), S_OK);
    EXPECT_EQ(bFast, TRUE);
    EXPECT_EQ(settings->SetFastStart(FALSE), S_OK);
    EXPECT_EQ(settings->SetFragmentDuration(20000000), S_OK);
    EXPECT_EQ(settings->SetFastStart(TRUE), E_INVALIDARG);
    EXPECT_EQ(settings->SetCompositionOffsetsInMediaTimes(TRUE), S_OK);
    EXPECT_EQ(settings->GetFragmentDuration(&tFragment), S_OK);
    EXPECT_EQ(tFragment, 20000000);
    // Still FALSE, because the SetFastStart call made while fragments were on was refused.
    EXPECT_EQ(settings->GetFastStart(&bFast), S_OK);
    EXPECT_EQ(bFast, FALSE);
    EXPECT_EQ(settings->GetCompositionOffsetsInMediaTimes(&bOffsets), S_OK);
    EXPECT_EQ(bOffsets, TRUE);
}

// Out of the stopped state only the stop action may change.
TEST_F(WriterInterfaces, OnlyTheStopActionChangesWhileActive) {
    ASSERT_EQ(sink->SetFileName(folder.WidePath("out.mp4").c_str(), nullptr), S_OK);
    // Nothing is connected to the writer; pausing alone is enough to leave the stopped state.
    ASSERT_EQ(writer->Pause(), S_OK);
    EXPECT_EQ(settings->SetStopAction(MP4_STOP_DISCARD), S_OK);
    EXPECT_EQ(settings->SetFragmentDuration(10000000), VFW_E_WRONG_STATE);
    EXPECT_EQ(settings->SetFastStart(TRUE), VFW_E_WRONG_STATE);
    EXPECT_EQ(settings->SetCompositionOffsetsInMediaTimes(TRUE), VFW_E_WRONG_STATE);
    EXPECT_EQ(sink->SetMode(0), VFW_E_WRONG_STATE);
    // Saving is allowed while paused but loading is not. The stream holds a valid state and is
    // rewound, so the refusal can come only from the writer's state and not from the data.
    CMemoryStream* pStream = new CMemoryStream();
    EXPECT_EQ(persist->Save(pStream, TRUE), S_OK);
    pStream->Rewind();
    EXPECT_EQ(persist->Load(pStream), VFW_E_WRONG_STATE);
    pStream->Release();
    EXPECT_EQ(writer->Stop(), S_OK);
    // The change made while paused must survive the stop, while the refused fragment duration must
    // still be the default 0.
    DWORD action = 0;
    EXPECT_EQ(settings->GetStopAction(&action), S_OK);
    EXPECT_EQ(action, static_cast<DWORD>(MP4_STOP_DISCARD));
    REFERENCE_TIME tFragment = 7;
    EXPECT_EQ(settings->GetFragmentDuration(&tFragment), S_OK);
    EXPECT_EQ(tFragment, 0);
}

// Without AM_FILE_OVERWRITE a run refuses to start over an existing file (and
// leaves it as it was); with it, or without the file, the run starts.
TEST_F(WriterInterfaces, ModeWithoutOverwriteRefusesAnExistingFile) {
    const std::string existing = folder.Path("old.mp4");
    // The temporary stream closes at the end of this statement, so the file is complete and not
    // held open when the writer meets it.
    std::ofstream(existing) << "keep me";
    const struct {
        DWORD mode;
        const char* name;
        HRESULT hrPause;
    } cases[] = {
        {0, "old.mp4", kFileExists},
        {0, "new.mp4", S_OK},
        {AM_FILE_OVERWRITE, "old.mp4", S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(c.mode));
        // Mode can change only in the stopped state, which the Stop at the end of each pass
        // ensures for the next one.
        ASSERT_EQ(sink->SetMode(c.mode), S_OK);
        DWORD mode = 7;
        EXPECT_EQ(sink->GetMode(&mode), S_OK);
        EXPECT_EQ(mode, c.mode);
        ASSERT_EQ(sink->SetFileName(folder.WidePath(c.name).c_str(), nullptr), S_OK);
        EXPECT_EQ(writer->Pause(), c.hrPause);
        FILTER_STATE state = State_Running;
        EXPECT_EQ(writer->GetState(0, &state), S_OK);
        // A refused Pause must leave the filter stopped, not half started. The Stop below then has
        // nothing to do and must still succeed.
        EXPECT_EQ(state, c.hrPause == S_OK ? State_Paused : State_Stopped);
        EXPECT_EQ(writer->Stop(), S_OK);
    }
    std::string text;
    // Read after all three cases, so the text must survive the overwriting run too: that run was
    // paused and stopped with nothing connected.
    std::getline(std::ifstream(existing), text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(WriterInterfaces, PersistStreamKeepsNameModeAndSettings) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_TesselmuxMp4FileWriter));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // The accented letters tell characters from bytes: this ending is 8 wide characters but 10
    // bytes in UTF-8, the form the name is saved in. A length counted in the wrong unit would cut
    // the name.
    const std::wstring name = folder.WidePath("saved") + L" \u00E9t\u00E9.mp4";
    ASSERT_EQ(sink->SetFileName(name.c_str(), nullptr), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(sink->SetMode(0), S_OK);
    ASSERT_EQ(settings->SetStopAction(MP4_STOP_DISCARD), S_OK);
    ASSERT_EQ(settings->SetFragmentDuration(30000000), S_OK);
    ASSERT_EQ(settings->SetCompositionOffsetsInMediaTimes(TRUE), S_OK);

    CMemoryStream* pStream = new CMemoryStream();
    // The size is asked for before saving and must match the bytes written exactly, not just be an
    // upper bound.
    ULARGE_INTEGER cbMax = {};
    EXPECT_EQ(persist->GetSizeMax(&cbMax), S_OK);
    EXPECT_EQ(persist->Save(pStream, FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK) << "a save that does not clear leaves it dirty";
    EXPECT_EQ(cbMax.QuadPart, pStream->Bytes().size());
    EXPECT_EQ(std::string(pStream->Bytes().begin(), pStream->Bytes().begin() + 4), "TMFW");
    // Puts the second save over the first instead of after it. Only this one passes TRUE, so only
    // it clears the dirty flag.
    pStream->Rewind();
    EXPECT_EQ(persist->Save(pStream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    // A new writer loads all of it, and is not dirty.
    CComRef<IBaseFilter> other = NewWriter();
    CComRef<IPersistStream> otherPersist;
    CComRef<IFileSinkFilter2> otherSink;
    CComRef<IMp4WriterSettings> otherSettings;
    ASSERT_EQ(other->QueryInterface(IID_IPersistStream, otherPersist.OutVoid()), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IFileSinkFilter2, otherSink.OutVoid()), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IMp4WriterSettings, otherSettings.OutVoid()), S_OK);
    pStream->Rewind();
    ASSERT_EQ(otherPersist->Load(pStream), S_OK);
    pStream->Release();
    EXPECT_EQ(otherPersist->IsDirty(), S_FALSE);
    LPOLESTR pName = nullptr;
    ASSERT_EQ(otherSink->GetCurFile(&pName, nullptr), S_OK);
    EXPECT_EQ(std::wstring(pName), name);
    CoTaskMemFree(pName);
    DWORD mode = 7, action = 7;
    REFERENCE_TIME tFragment = 0;
    BOOL bFast = FALSE, bOffsets = FALSE;
    EXPECT_EQ(otherSink->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(otherSettings->GetStopAction(&action), S_OK);
    EXPECT_EQ(action, static_cast<DWORD>(MP4_STOP_DISCARD));
    EXPECT_EQ(otherSettings->GetFragmentDuration(&tFragment), S_OK);
    EXPECT_EQ(tFragment, 30000000);
    EXPECT_EQ(otherSettings->GetFastStart(&bFast), S_OK);
    EXPECT_EQ(bFast, FALSE);
    EXPECT_EQ(otherSettings->GetCompositionOffsetsInMediaTimes(&bOffsets), S_OK);
    EXPECT_EQ(bOffsets, TRUE);
    // Fast start (without fragments) goes back the other way.
    ASSERT_EQ(otherSettings->SetFragmentDuration(0), S_OK);
    ASSERT_EQ(otherSettings->SetFastStart(TRUE), S_OK);
    CMemoryStream* pFastStream = new CMemoryStream();
    ASSERT_EQ(otherPersist->Save(pFastStream, TRUE), S_OK);
    pFastStream->Rewind();
    // The first writer still has a fragment duration of 30000000 here. Load has to replace both
    // settings together; turning fast start on while the old duration stood would break their
    // exclusion.
    ASSERT_EQ(persist->Load(pFastStream), S_OK);
    pFastStream->Release();
    EXPECT_EQ(settings->GetFastStart(&bFast), S_OK);
    EXPECT_EQ(bFast, TRUE);
    EXPECT_EQ(settings->GetFragmentDuration(&tFragment), S_OK);
    EXPECT_EQ(tFragment, 0);
    // As in TearDown, the other interfaces go first so that the last Reset can reach 0.
    otherPersist.Reset();
    otherSink.Reset();
    otherSettings.Reset();
    EXPECT_EQ(other.Reset(), 0u);
}

// Bytes that are not a whole saved writer are refused with an error, and the
// writer keeps its name, mode, settings and clean state.
TEST_F(WriterInterfaces, LoadRefusesShortOrForeignDataAndChangesNothing) {
    // The path is only stored and read back; no run starts in this test, so no file is made there.
    ASSERT_EQ(sink->SetFileName(L"C:\\kept.mp4", nullptr), S_OK);
    CMemoryStream* pGood = new CMemoryStream();
    ASSERT_EQ(persist->Save(pGood, TRUE), S_OK);
    const std::vector<BYTE> good = pGood->Bytes();
    pGood->Release();
    // The fixed head takes 36 bytes and the name follows. More than 36 means there is a name, so
    // the offsets below stay inside the head and the last byte belongs to the name.
    ASSERT_GT(good.size(), 36u);

    // Each case: the saved bytes with one change.
    auto with = [&](size_t at, BYTE value) {
        std::vector<BYTE> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Numbers are stored low byte first. Byte 23 is the top byte of the 8-byte duration at 16, so
    // 0x80 sets its sign bit. Byte 35 is the top byte of the name length at 32, so 0x7F makes it
    // over two billion, which must be refused as bad format and not as a short read. 0xFF never
    // occurs in UTF-8.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
        HRESULT hr;
    } cases[] = {
        {"nothing", {}, STG_E_READFAULT},
        {"half a head", std::vector<BYTE>(good.begin(), good.begin() + 20), STG_E_READFAULT},
        {"the name cut short", std::vector<BYTE>(good.begin(), good.end() - 1), STG_E_READFAULT},
        {"another tag", with(0, 'X'), VFW_E_INVALID_FILE_FORMAT},
        {"version 2", with(4, 2), VFW_E_INVALID_FILE_FORMAT},
        {"an unknown mode", with(8, 2), VFW_E_INVALID_FILE_FORMAT},
        {"an unknown stop action", with(12, 2), VFW_E_INVALID_FILE_FORMAT},
        {"a negative fragment duration", with(23, 0x80), VFW_E_INVALID_FILE_FORMAT},
        {"a flag of 2", with(24, 2), VFW_E_INVALID_FILE_FORMAT},
        {"a name longer than any", with(35, 0x7F), VFW_E_INVALID_FILE_FORMAT},
        {"a name that is not UTF-8", with(good.size() - 1, 0xFF), VFW_E_INVALID_FILE_FORMAT},
    };
    // These differ from the saved bytes, which hold the default mode and no fast start, so a load
    // that applied part of its data before failing would show. They also make the writer dirty
    // again after the clearing save, which is why IsDirty gives S_OK below.
    ASSERT_EQ(sink->SetMode(0), S_OK);
    ASSERT_EQ(settings->SetFastStart(TRUE), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryStream* pStream = new CMemoryStream(c.bytes);
        EXPECT_EQ(persist->Load(pStream), c.hr);
        pStream->Release();
        EXPECT_EQ(CurrentName(), L"C:\\kept.mp4");
        DWORD mode = 7;
        BOOL bFast = FALSE;
        EXPECT_EQ(sink->GetMode(&mode), S_OK);
        EXPECT_EQ(mode, 0u);
        EXPECT_EQ(settings->GetFastStart(&bFast), S_OK);
        EXPECT_EQ(bFast, TRUE);
        EXPECT_EQ(persist->IsDirty(), S_OK);
    }
    // A medium that cannot take the whole state fails the save.
    CMemoryStream* pFull = new CMemoryStream();
    // 10 bytes can't hold even the 36-byte head. The save asks to clear the dirty flag, but a
    // failed one must leave it set.
    pFull->SetCapacity(10);
    EXPECT_EQ(persist->Save(pFull, TRUE), STG_E_MEDIUMFULL);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    pFull->Release();
}

TEST_F(WriterInterfaces, SeekingOfAnUnconnectedWriterHasNoUpstream) {
    // Local references, released when the test body ends and so before TearDown expects the count
    // to reach 0.
    CComRef<IMediaSeeking> seeking;
    ASSERT_EQ(writer->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG t = 0;
    EXPECT_EQ(seeking->GetCurrentPosition(&t), E_NOTIMPL);
    EXPECT_EQ(seeking->GetDuration(&t), E_NOTIMPL);
    // It is the writer's: its IUnknown is the filter's.
    CComRef<IUnknown> fromSeeking, fromFilter;
    ASSERT_EQ(seeking->QueryInterface(IID_IUnknown, fromSeeking.OutVoid()), S_OK);
    ASSERT_EQ(writer->QueryInterface(IID_IUnknown, fromFilter.OutVoid()), S_OK);
    // COM promises the same pointer for one object only when IUnknown is asked for; pointers to
    // its other interfaces may differ.
    EXPECT_EQ(fromSeeking.Get(), fromFilter.Get());
}

}  // namespace
