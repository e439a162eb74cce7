// The command line: options, inputs, the output, and what is refused.
#include <gtest/gtest.h>

#include "tools/options.h"
#include "tools/toolerror.h"

namespace {

// Options stand before, between and after the inputs here: the inputs must keep their order, and a
// flag must not take the argument after it as its value.
TEST(Options, InputsOutputAndFlags) {
    const ToolOptions o = ParseOptions({"a.avi", "--pass-through", "b.mp3", "-o", "out.mp4", "-q"});
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.avi", "b.mp3"}));
    EXPECT_EQ(o.output, "out.mp4");
    EXPECT_TRUE(o.bPassThrough);
    EXPECT_TRUE(o.bQuiet);
    EXPECT_FALSE(o.bInspect);
}

// The value may be attached to -o, follow an equals sign, or be the next argument.
TEST(Options, OutputSpellings) {
    EXPECT_EQ(ParseOptions({"a", "-oX.mp4"}).output, "X.mp4");
    EXPECT_EQ(ParseOptions({"a", "--output=Y.mp4"}).output, "Y.mp4");
    EXPECT_EQ(ParseOptions({"a", "--output", "Z.mp4"}).output, "Z.mp4");
    // After "--" every argument is an input.
    EXPECT_EQ(ParseOptions({"-o", "o.mp4", "--", "-q"}).inputs, std::vector<std::string>{"-q"});
}

// No -o is given, which is refused for an ordinary run (the NoOutput case below); inspecting lifts
// that demand.
TEST(Options, JsonImpliesInspectAndNeedsNoOutput) {
    const ToolOptions o = ParseOptions({"--json", "a.avi"});
    EXPECT_TRUE(o.bInspect);
    EXPECT_TRUE(o.bJson);
    EXPECT_TRUE(o.output.empty());
}

// Parsing must return normally here, although a command line without inputs or output is otherwise
// refused.
TEST(Options, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(ParseOptions({"--help"}).bHelp);
    EXPECT_TRUE(ParseOptions({"--version"}).bVersion);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message is a fragment of the expected text, not the whole.
struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class OptionsRefuse : public ::testing::TestWithParam<Refused> {};

// FAIL records the failure and returns when nothing is thrown. An exception of another type is not
// caught here and fails the test too.
TEST_P(OptionsRefuse, WithMessage) {
    try {
        ParseOptions(GetParam().args);
        FAIL() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// The two limits of the fragment length follow from its 100 ns units and the one-year bound.
// 0.00000001 s is a tenth of a unit and rounds to 0, so it is refused as not positive; 99999999 s
// is more than three years. FragmentMissing puts the option last, so that no argument is left to
// serve as its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsRefuse,
    ::testing::Values(Refused{"UnknownOption", {"a", "--fast", "-o", "x"}, "unknown option --fast"},
                      Refused{"MissingOutputValue", {"a", "-o"}, "-o needs a file name"},
                      Refused{"NoOutput", {"a"}, "no output file"},
                      Refused{"NoInput", {"-o", "x.mp4"}, "no input file"},
                      Refused{"FragmentZero", {"a", "--fragment", "0", "-o", "x"}, "positive number of seconds"},
                      Refused{"FragmentNegative", {"a", "--fragment=-1", "-o", "x"}, "not '-1'"},
                      Refused{"FragmentExponent", {"a", "--fragment", "1e3", "-o", "x"}, "not '1e3'"},
                      Refused{"FragmentTwoPoints", {"a", "--fragment", "1.2.3", "-o", "x"}, "not '1.2.3'"},
                      Refused{"FragmentTooSmall", {"a", "--fragment", "0.00000001", "-o", "x"}, "positive"},
                      Refused{"FragmentTooLong", {"a", "--fragment", "99999999", "-o", "x"}, "at most a year"},
                      Refused{"FragmentMissing", {"a", "-o", "x", "--fragment"}, "needs a number of seconds"},
                      Refused{"FragmentFastStart", {"a", "--fragment", "2", "--faststart", "-o", "x"},
                              "cannot be combined"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// Seconds become 100 ns units, rounded to the nearest.
TEST(Options, FragmentDurationsAndFastStart) {
    // Digits may be missing on one side of the point, as in ".25" and "3.". 0.00000005 s is half a
    // unit and rounds up to 1, the smallest length accepted. Without the option the length is 0.
    const struct {
        std::vector<std::string> args;
        REFERENCE_TIME tFragment;
    } cases[] = {{{"--fragment", "2"}, 20000000},
                 {{"--fragment=0.5"}, 5000000},
                 {{"--fragment", ".25"}, 2500000},
                 {{"--fragment", "3."}, 30000000},
                 {{"--fragment", "0.00000005"}, 1},
                 {{}, 0}};
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The input and output come after the case's own arguments, so each case must bring its
        // complete option: a bare --fragment would take "a" as its value.
        args.insert(args.end(), {"a", "-o", "x"});
        // The empty case has no last argument, and back() on an empty vector is undefined, hence
        // the check.
        EXPECT_EQ(ParseOptions(args).tFragment, c.tFragment) << (c.args.empty() ? "" : c.args.back());
    }
    EXPECT_TRUE(ParseOptions({"--faststart", "a", "-o", "x"}).bFastStart);
    EXPECT_FALSE(ParseOptions({"a", "-o", "x"}).bFastStart);
}

TEST(Options, HelpListsEveryOption) {
    const std::string help = HelpText();
    // The list is kept by hand, so a new option is checked only once it is added here.
    for (const char* option : {"-o", "--output", "--pass-through", "--inspect", "--json", "-q", "--quiet",
                               "--version", "--help", "--fragment", "--faststart"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
