// Sharing the tool's inputs out over its source filters' threads.
#include <gtest/gtest.h>

#include "tools/sourcegroups.h"

namespace {

TEST(SourceGroups, LargestFirstToTheLightestGroupEveryGroupUsed) {
    struct Case {
        const char* name;
        std::vector<int64_t> sizes;
        int nProcessors;
        std::vector<int> groups;
    };
    const Case cases[] = {
        {"one processor: one group", {5, 9, 1}, 1, {0, 0, 0}},
        {"no more groups than inputs", {5, 9}, 8, {1, 0}},
        {"two large and a small one on two", {636, 621, 9}, 2, {0, 1, 1}},
        {"the small ones fill up the lighter group", {100, 30, 30, 30, 20}, 2, {0, 1, 1, 1, 1}},
        {"then the other", {100, 30, 30, 30, 20, 15}, 2, {0, 1, 1, 1, 1, 0}},
        {"sizes unknown: one input each in turn", {0, 0, 0, 0, 0}, 2, {0, 1, 0, 1, 0}},
        {"a size that cannot be read counts as nothing", {-1, 7, -1}, 2, {1, 0, 1}},
        {"a processor count below one is one", {3, 4}, 0, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupInputs(c.sizes, c.nProcessors), c.groups) << c.name;
}

}  // namespace
