// The progress line: bar, percentage and clock, clamped to the duration.
#include <gtest/gtest.h>

#include "tools/progressbar.h"

namespace {

// Checks the text ProgressLine builds from a position and a duration in 100 ns units, then what
// CProgressBar writes to a stream when disabled and when enabled.
TEST(ProgressBar, Lines) {
    const REFERENCE_TIME second = 10000000;
    EXPECT_EQ(ProgressLine(0, 2 * second), "[------------------------------]   0%  0:00 / 0:02");
    EXPECT_EQ(ProgressLine(second, 2 * second), "[###############---------------]  50%  0:01 / 0:02");
    // Only the bar and the percentage stop at the duration; the clock goes on to 0:03.
    EXPECT_EQ(ProgressLine(3 * second, 2 * second), "[##############################] 100%  0:03 / 0:02");
    EXPECT_EQ(ProgressLine(-second, 2 * second), "[------------------------------]   0%  0:00 / 0:02");
    EXPECT_EQ(ProgressLine(75 * second, 0), "multiplexing 1:15");
}

TEST(ProgressBar, DisabledDrawsNothing) {
    char buffer[256] = {};
    FILE* out = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(out, nullptr);
    {
        // Shares the stream with the enabled bar, so output from it would spoil the text compared
        // below.
        CProgressBar off(out, false);
        off.Update(1, 2);
        off.Finish();
    }
    CProgressBar on(out, true);
    on.Update(5000000, 10000000);
    on.Finish();
    std::fclose(out);
    EXPECT_EQ(std::string(buffer), "\r[###############---------------]  50%  0:00 / 0:01\x1b[K\n");
}

}  // namespace
