// Sharing the tool's inputs out over its source filters' threads.
#include <gtest/gtest.h>

#include "tools/sourcegroups.h"

namespace {

// Checks with two tables how many threads SourceThreadCount grants for given input sizes and
// processors, and which group index GroupInputs gives each input.
TEST(SourceGroups, AThreadPerStretchOfBytesLeavingAProcessorForTheWrites) {
    const int64_t kMiB = int64_t(1) << 20;
    struct Case {
        const char* name;
        std::vector<int64_t> sizes;
        int nProcessors;
        int nThreads;
    };
    // 64 MiB and two bytes begin a second stretch of 64 MiB, hence 2 threads. Three inputs of 600
    // MiB on 3 processors are held to 3 - 1 = 2.
    const Case cases[] = {
        {"small inputs: one thread", {8 * kMiB, 8 * kMiB, 8 * kMiB}, 8, 1},
        {"a thread per 64 MiB begun", {64 * kMiB, 1, 1}, 8, 2},
        {"no more than the inputs", {600 * kMiB, 600 * kMiB}, 8, 2},
        {"the processors less one", {600 * kMiB, 600 * kMiB, 600 * kMiB}, 3, 2},
        {"one processor, or two: one thread", {600 * kMiB, 600 * kMiB}, 2, 1},
        {"sizes unknown: one thread", {-1, -1}, 8, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SourceThreadCount(c.sizes, c.nProcessors), c.nThreads) << c.name;
}

TEST(SourceGroups, LargestFirstToTheLightestGroupEveryGroupUsed) {
    struct Case {
        const char* name;
        std::vector<int64_t> sizes;
        int nGroups;
        std::vector<int> groups;
    };
    // Groups are listed in input order, not by size. With {100, 30, 30, 30, 20, 15}, 100 goes to
    // group 0, and the next four go to group 1, which stands at 90 before it takes the 20. At 110
    // it is the heavier one, so 15 goes to group 0.
    const Case cases[] = {
        {"one group", {5, 9, 1}, 1, {0, 0, 0}},
        {"no more groups than inputs", {5, 9}, 8, {1, 0}},
        {"two large and a small one on two", {636, 621, 9}, 2, {0, 1, 1}},
        {"the small ones fill up the lighter group", {100, 30, 30, 30, 20}, 2, {0, 1, 1, 1, 1}},
        {"then the other", {100, 30, 30, 30, 20, 15}, 2, {0, 1, 1, 1, 1, 0}},
        {"sizes unknown: one input each in turn", {0, 0, 0, 0, 0}, 2, {0, 1, 0, 1, 0}},
        {"a size that cannot be read counts as nothing", {-1, 7, -1}, 2, {1, 0, 1}},
        {"a group count below one is one", {3, 4}, 0, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupInputs(c.sizes, c.nGroups), c.groups) << c.name;
}

}  // namespace
