// GUID text for registry paths, numbered pin names, UTF-8 conversion.
#include <gtest/gtest.h>

#include "platform/strings.h"

namespace {

TEST(GuidText, RoundTripsAndUsesUpperCase) {
    const GUID g = {0x1F6AF187, 0x8ECF, 0x48F8, {0x8A, 0xFE, 0xFE, 0xBE, 0x80, 0xEF, 0x8C, 0x91}};
    EXPECT_EQ(GuidToString(g), L"{1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C91}");
    GUID back = {};
    // Parsing accepts lower-case digits, though GuidToString writes upper case.
    ASSERT_TRUE(StringToGuid(L"{1f6af187-8ecf-48f8-8afe-febe80ef8c91}", &back));
    EXPECT_TRUE(IsEqualGUID(back, g));
}

TEST(GuidText, RefusesMalformedText) {
    GUID g;
    // Each text breaks one rule: empty, no braces, a digit that is not hexadecimal, a wrong
    // separator, a character after the closing brace.
    for (const wchar_t* bad : {L"", L"1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C91", L"{1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C9G}",
                               L"{1F6AF187+8ECF-48F8-8AFE-FEBE80EF8C91}", L"{1F6AF187-8ECF-48F8-8AFE-FEBE80EF8C91}x"})
        EXPECT_FALSE(StringToGuid(bad, &g)) << Narrow(bad);
}

TEST(NumberedName, FormatsDecimal) {
    EXPECT_EQ(FormatNumberedName(L"Input", 1), L"Input1");
    EXPECT_EQ(FormatNumberedName(L"Input", 32), L"Input32");
    EXPECT_EQ(FormatNumberedName(L"Input", 240), L"Input240");
    EXPECT_EQ(FormatNumberedName(L"n", 0), L"n0");
    EXPECT_EQ(FormatNumberedName(L"n", -7), L"n-7");
}

TEST(CopyWide, TruncatesAndTerminates) {
    WCHAR buf[4];
    // The size counts the terminator, so 4 leaves room for three characters of "Output".
    CopyWideString(buf, 4, L"Output");
    EXPECT_EQ(std::wstring(buf), L"Out");
    // The buffer still holds "Out"; without a new terminator after "In" it would read "Int".
    CopyWideString(buf, 4, L"In");
    EXPECT_EQ(std::wstring(buf), L"In");
}

TEST(Utf8, RoundTripsNonAscii) {
    // Sequences of two, three and four bytes; the last needs a surrogate pair where wchar_t has 16
    // bits.
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5";  // café € and a musical note
    EXPECT_EQ(Narrow(Widen(text)), text);
    EXPECT_EQ(Widen("abc"), L"abc");
}

}  // namespace
