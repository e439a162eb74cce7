// The module loaded, used and freed over and over by one host process, as hosts do
// that create a filter now and then and free unused libraries in between: each
// free really unloads it (its process detach and static destructors run), the next
// load starts afresh, and neither the unload nor the process exit crashes.
#include <gtest/gtest.h>

#include <string>

#include "comapartment.h"
#include "modulefile.h"
#include "platform/comref.h"
#include "platform/thread.h"
#include "tesselmux/muxguids.h"

namespace {

constexpr int kLoads = 100;

// One use of the module: a filter with its pins looked up; the pin's reference is
// released on another thread after the filter's, as a host's worker might.
struct FilterUse {
    CComRef<IBaseFilter> filter;
    CComRef<IPin> input;
    ULONG cLastRef = 1;
};

void ReleaseOnThisThread(void* pContext) {
    FilterUse* pUse = static_cast<FilterUse*>(pContext);
    pUse->cLastRef = pUse->input.Reset();
}

void UseTheModule(const LoadedMuxModule& module) {
    CComRef<IClassFactory> factory;
    ASSERT_EQ(module.GetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, factory.OutVoid()), S_OK);
    FilterUse use;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, use.filter.OutVoid()), S_OK);
    EXPECT_EQ(factory.Reset(), 0u);
    CComRef<IPin> output;
    ASSERT_EQ(use.filter->FindPin(L"Output", output.Out()), S_OK);
    ASSERT_EQ(use.filter->FindPin(L"Input1", use.input.Out()), S_OK);
    output.Reset();
    use.filter.Reset();
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "the pin keeps the object";
    CThread worker;
    ASSERT_TRUE(worker.Start(ReleaseOnThisThread, &use));
    worker.Join();
    EXPECT_EQ(use.cLastRef, 0u);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ModuleReload, LoadsUsesAndFreesItRepeatedly) {
    ComApartment apartment;
    ASSERT_EQ(apartment.Result(), S_OK);
    const std::wstring path = MuxModulePath();
    ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "loaded before the test";
    for (int i = 0; i < kLoads; ++i) {
        SCOPED_TRACE(testing::Message() << "load " << i);
        {
            LoadedMuxModule module;
            ASSERT_TRUE(module.IsValid()) << "LoadLibrary " << GetLastError();
            UseTheModule(module);
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "still loaded after FreeLibrary";
    }
}

}  // namespace
