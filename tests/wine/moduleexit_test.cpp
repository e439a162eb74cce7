// The process that ends with the module loaded, in a program of its own: every
// other case of the tier frees the module before it ends.
#include <gtest/gtest.h>

#include "modulefile.h"
#include "tesselmux/muxguids.h"

namespace {

// A host that exits with the module loaded by COM and a filter of it still alive:
// the module's process detach runs at exit, after the other threads are gone. The
// check is the exit of this test's process (ctest, scripts/wine-repeat): a crash in
// the detach or the exit shows there. (A child process would not do: in Wine a
// parent reads exit status 0 for a child whose Wine process was killed.)
TEST(ModuleAtExit, StaysLoadedWithAFilterAliveUntilTheProcessEnds) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&pFilter)), S_OK);
    EXPECT_NE(GetModuleHandleW(MuxModulePath().c_str()), nullptr);
    // Neither released nor uninitialised, on purpose: the process ends with both.
}

}  // namespace
