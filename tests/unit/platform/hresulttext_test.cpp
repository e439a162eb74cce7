// HRESULTs in words.
#include <gtest/gtest.h>

#include "platform/hresulttext.h"

namespace {

TEST(HResultText, WordsThenNameAndNumber) {
    EXPECT_EQ(HResultText(VFW_E_NO_ACCEPTABLE_TYPES),
              "no media type that both pins accept (VFW_E_NO_ACCEPTABLE_TYPES, 0x80040207)");
    // The number's hexadecimal letters come out in upper case.
    EXPECT_EQ(HResultText(VFW_E_BUFFER_OVERFLOW),
              "the sample is larger than the buffer that should hold it (VFW_E_BUFFER_OVERFLOW, 0x8004020D)");
    // A code with no words of its own still shows its number, without a name or brackets.
    EXPECT_EQ(HResultText(static_cast<HRESULT>(0x80041234)), "unknown failure 0x80041234");
}

}  // namespace
