// Initialises COM for the whole test program (the windows build creates the
// memory allocator and the filter mapper through ole32).
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

const ::testing::Environment* const g_pComEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
