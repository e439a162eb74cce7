// Version labels from trunk, branch and tag keywords, and buffer sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/versionlabel.h"

namespace {


struct LabelCase {
    const char* keyword;
    int cbLabel;
    HRESULT hr;
    const char* label;  // expected text when hr is S_OK
};

const char kTrunkUrl[] = "$URL: https://svn.example.org/repos/mux/trunk/src/filter/mpeg4mux.cpp $";

const LabelCase kCases[] = {
    {kTrunkUrl, 1024, S_OK, "HEAD"},
    {kTrunkUrl, 5, S_OK, "HEAD"},  // exactly fits with its zero
    {kTrunkUrl, 3, S_OK, "HE"},    // cut to cbLabel - 1
    {kTrunkUrl, 1, S_OK, ""},
    {"$URL: https://svn.example.org/repos/mux/tags/DEDuzizo_2-1-7/src/mux.cpp $", 64, S_OK, "2.1.7"},
    {"$URL: https://svn.example.org/repos/mux/branches/DEDuzizo_fix-3/src/mux.cpp $", 64, S_OK, "HEAD of branch fix.3"},
    {"$URL: https://svn.example.org/repos/mux/tags/DEDuzizo_/src/mux.cpp $", 64, S_OK, ""},
    {"$URL: https://svn.example.org/repos/mux/branches/DEDuzizo_/src/mux.cpp $", 64, S_OK, "HEAD of branch "},
    {"tags/DEDuzizo_9-9", 64, S_OK, "9.9"},  // name runs to the end of the keyword
    // trunk wins over the other markers, whatever their order
    {"$URL: x/tags/DEDuzizo_1-0/trunk/y $", 64, S_OK, "HEAD"},
    // the branch marker is tested before the tag marker
    {"$URL: x/tags/DEDuzizo_1-0/branches/DEDuzizo_b-2/y $", 64, S_OK, "HEAD of branch b.2"},
    {"$URL: https://svn.example.org/repos/mux/releases/1.0/mux.cpp $", 64, E_INVALIDARG, nullptr},
    {"$URL: x/Trunk/y $", 64, E_INVALIDARG, nullptr},  // markers are case-exact
    {"", 64, E_INVALIDARG, nullptr},
    {nullptr, 64, E_INVALIDARG, nullptr},
    {kTrunkUrl, 0, E_INVALIDARG, nullptr},  // no room for the terminating zero
};

TEST(VersionLabel, ParsesKeywords) {
    for (const LabelCase& c : kCases) {
        char buf[1100];
        std::memset(buf, 'x', sizeof buf);
        HRESULT hr = ParseVersionLabel(c.keyword, buf, c.cbLabel);
        EXPECT_EQ(hr, c.hr) << (c.keyword ? c.keyword : "(null)") << " / " << c.cbLabel;
        if (c.hr == S_OK) {
            EXPECT_STREQ(buf, c.label) << c.keyword;
            EXPECT_EQ(buf[c.cbLabel], 'x') << "wrote past the buffer";
        } else {
            EXPECT_EQ(buf[0], 'x') << "wrote on failure";
        }
    }
}

TEST(VersionLabel, NullBufferIsPointerError) {
    EXPECT_EQ(ParseVersionLabel(kTrunkUrl, nullptr, 16), E_POINTER);
    EXPECT_EQ(ParseVersionLabel(nullptr, nullptr, 16), E_POINTER);  // the buffer is checked first
}

TEST(VersionLabel, DefaultBuildNamesTheTrunk) {
    char buf[16];
    const char* keyword = GetVersionKeyword();
    EXPECT_EQ(std::strncmp(keyword, "$URL: ", 6), 0) << keyword;
    ASSERT_EQ(ParseVersionLabel(keyword, buf, sizeof buf), S_OK) << keyword;
    EXPECT_STREQ(buf, "HEAD");
}

}  // namespace
