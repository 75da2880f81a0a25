/*
 * Tests sanitize_window_title with a named table, one case per test instance. Together the cases
 * fix the order of work. First, control characters (C0, DEL and C1) are dropped and ill-formed
 * bytes become U+FFFD. Next, the first 60 remaining code points are kept. Finally, Unicode white
 * space is trimmed from both ends, and an empty result becomes nullopt.
 */
#include "app_icon/window_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvela::app_icon {
namespace {

// Builds runs of multi-byte units, so the limit can be tested in code points rather than bytes.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

struct TitleCase {
    std::string name;
    std::optional<std::string> input;
    std::optional<std::string> expected;
};

// Prints only the case name, keeping raw control bytes out of failure output.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class SanitizeWindowTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(SanitizeWindowTitle, GivesTheCleanTitle) {
    EXPECT_EQ(sanitize_window_title(GetParam().input), GetParam().expected);
}

// Exactly the 60 code point limit, so a trailing suffix must be dropped whole.
const std::string letters60 = repeat("a", 60);

// The name generator turns each case name into a test name, so names must stay unique identifiers.
// Worked example: five blanks and 70 letters are cut to five blanks and 55 letters, and the trim
// leaves 55.
INSTANTIATE_TEST_SUITE_P(
    Table, SanitizeWindowTitle,
    testing::Values(
        TitleCase{"None", std::nullopt, std::nullopt}, TitleCase{"Empty", "", std::nullopt},
        TitleCase{"SpacesOnly", "     ", std::nullopt},
        TitleCase{"ControlsOnly", "\t\r\n\x01\x1F\x7F\xC2\x80\xC2\x9F", std::nullopt},
        TitleCase{"UnicodeSpacesOnly", "\xE3\x80\x80\xC2\xA0\xE2\x80\xAF", std::nullopt},
        TitleCase{"Plain", "Acme Institute", "Acme Institute"},
        TitleCase{"OuterSpacesGoInnerStay", " Two  words ", "Two  words"},
        TitleCase{"ControlsCloseUp",
                  "A\tB\rC\xC2\x85"
                  "D\nE",
                  "ABCDE"},
        TitleCase{"HundredLettersKeepSixty", repeat("b", 100), repeat("b", 60)},
        TitleCase{"LeadingBlanksUsePlaces", "  " + letters60, repeat("a", 58)},
        TitleCase{"FiveBlanksSeventyLetters", "     " + repeat("c", 70), repeat("c", 55)},
        TitleCase{"LimitReachedBeforeControl", letters60 + "\nmore", letters60},
        TitleCase{"DroppedControlsDoNotCount", repeat("d", 59) + "\x07" + "efgh",
                  repeat("d", 59) + "e"},
        TitleCase{"CountsCodePointsNotBytes", repeat("\xC3\xA9", 61), repeat("\xC3\xA9", 60)},
        TitleCase{"FourByteCodePoints", repeat("\xF0\x9F\x98\x80", 70),
                  repeat("\xF0\x9F\x98\x80", 60)},
        TitleCase{"TrailingBlankInsideLimitTrimmed", repeat("e", 59) + " f", repeat("e", 59)},
        TitleCase{"ByteOrderMarkStays", "\xEF\xBB\xBFTitle", "\xEF\xBB\xBFTitle"},
        TitleCase{"UnicodeSpacesTrimmed", "\xE3\x80\x80Name\xE2\x80\xA8X\xC2\xA0",
                  "Name\xE2\x80\xA8X"},
        TitleCase{"IllFormedBytesBecomeReplacement", "a\x80z", "a\xEF\xBF\xBDz"}),
    [](const testing::TestParamInfo<TitleCase>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace corvela::app_icon
