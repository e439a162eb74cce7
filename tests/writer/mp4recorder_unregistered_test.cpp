// The MP4 Recorder without the multiplexer's module registered: its creation
// fails with the class's "not registered" HRESULT and hands out nothing (the
// recorder creates the multiplexer through COM). Native: the host's registry.
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "recorderrun.h"
#include "tesselmux/mp4filewriter.h"

namespace {

TEST(Mp4RecorderWithoutTheMultiplexer, CreationFailsAsTheClassIsNotRegistered) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(RegisterRecorderModules(), S_OK);
    ASSERT_EQ(HostUnregisterModule(Widen(TM_MUX_MODULE_PATH)), S_OK);
    IBaseFilter* pRecorder = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TesselmuxMp4Recorder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&pRecorder)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(pRecorder, nullptr);
    // Registered again, it is made.
    ASSERT_EQ(RegisterRecorderModules(), S_OK);
    CComRef<IBaseFilter> recorder;
    EXPECT_EQ(CoCreateInstance(CLSID_TesselmuxMp4Recorder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               recorder.OutVoid()),
              S_OK);
    EXPECT_EQ(recorder.Reset(), 0u);
    CoUninitialize();
}

}  // namespace
