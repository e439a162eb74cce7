// The command line: options, inputs, the output, and what is refused.
#include <gtest/gtest.h>

#include "tools/options.h"
#include "tools/toolerror.h"

namespace {

TEST(Options, InputsOutputAndFlags) {
    const ToolOptions o = ParseOptions({"a.avi", "--pass-through", "b.mp3", "-o", "out.mp4", "-q"});
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.avi", "b.mp3"}));
    EXPECT_EQ(o.output, "out.mp4");
    EXPECT_TRUE(o.bPassThrough);
    EXPECT_TRUE(o.bQuiet);
    EXPECT_FALSE(o.bInspect);
}

TEST(Options, OutputSpellings) {
    EXPECT_EQ(ParseOptions({"a", "-oX.mp4"}).output, "X.mp4");
    EXPECT_EQ(ParseOptions({"a", "--output=Y.mp4"}).output, "Y.mp4");
    EXPECT_EQ(ParseOptions({"a", "--output", "Z.mp4"}).output, "Z.mp4");
    // After "--" every argument is an input.
    EXPECT_EQ(ParseOptions({"-o", "o.mp4", "--", "-q"}).inputs, std::vector<std::string>{"-q"});
}

TEST(Options, JsonImpliesInspectAndNeedsNoOutput) {
    const ToolOptions o = ParseOptions({"--json", "a.avi"});
    EXPECT_TRUE(o.bInspect);
    EXPECT_TRUE(o.bJson);
    EXPECT_TRUE(o.output.empty());
}

TEST(Options, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(ParseOptions({"--help"}).bHelp);
    EXPECT_TRUE(ParseOptions({"--version"}).bVersion);
}

struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class OptionsRefuse : public ::testing::TestWithParam<Refused> {};

TEST_P(OptionsRefuse, WithMessage) {
    try {
        ParseOptions(GetParam().args);
        FAIL() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsRefuse,
    ::testing::Values(Refused{"UnknownOption", {"a", "--fast", "-o", "x"}, "unknown option --fast"},
                      Refused{"MissingOutputValue", {"a", "-o"}, "-o needs a file name"},
                      Refused{"NoOutput", {"a"}, "no output file"},
                      Refused{"NoInput", {"-o", "x.mp4"}, "no input file"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

TEST(Options, HelpListsEveryOption) {
    const std::string help = HelpText();
    for (const char* option : {"-o", "--output", "--pass-through", "--inspect", "--json", "-q", "--quiet",
                               "--version", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
