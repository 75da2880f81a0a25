#include "base/unicode_case.h"

#include <gtest/gtest.h>

namespace corvela {
namespace {

struct LowerCase {
    const char* input;
    const char* expected;
};

TEST(UnicodeCase, LowerCasesWholeStrings) {
    const LowerCase cases[] = {
        {"", ""},
        {"C:\\Program Files\\Corvela.EXE", "c:\\program files\\corvela.exe"},
        {"ÄÖÜ ÀÉÎ Ÿ", "äöü àéî ÿ"},
        {"ДОБРО", "добро"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the basic plane
        {"İstanbul", "i\xCC\x87stanbul"},          // one character becomes two
        {"ǅ", "ǆ"},                                // title-case digraph
        {"ΚΩ", "κω"},
        {"123 ñ ß 日本", "123 ñ ß 日本"},  // no lower-case form: unchanged
        {"\xE2\x84\xAA", "k"},             // KELVIN SIGN
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower_unicode(c.input), c.expected) << c.input;
}

TEST(UnicodeCase, CapitalSigmaIsFinalOnlyAfterACasedLetterAndBeforeNone) {
    const LowerCase cases[] = {
        {"ΟΔΟΣ", "οδος"},        // end of a word after letters
        {"ΟΔΟΣ ΣΑ", "οδος σα"},  // the second begins a word
        {"Σ", "σ"},              // nothing cased before it
        {"1Σ", "1σ"},
        {"Α'Σ", "α'ς"},    // the apostrophe is case-ignorable
        {"ΑΣ'Β", "ασ'β"},  // a cased letter follows past the apostrophe
        {"ΑΣ.", "ας."},
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower_unicode(c.input), c.expected) << c.input;
}

TEST(UnicodeCase, IllFormedSequencesBecomeReplacementCharacters) {
    const LowerCase cases[] = {
        {"A\xFF"
         "B",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // truncated at the end
        {"\xE2\x82Z", "\xEF\xBF\xBD\xEF\xBF\xBDz"},                // one U+FFFD per byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower_unicode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace corvela
