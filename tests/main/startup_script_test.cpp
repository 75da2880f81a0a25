/*
 * Tests the helpers behind the startup script and the script itself: replace_all,
 * json_string_literal, the template's placeholders, and the filled script for each edition and
 * version. filled_startup_script takes the edition flag and a parsed version and must leave no
 * placeholder behind. When Node is installed, the filled script is also run against a page case
 * file for both editions.
 */
#include "main/startup_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/build_settings.h"

namespace corvela {
namespace {

// Searching again from at + 1 also counts overlapping matches: "aaa" holds "aa" twice.
std::size_t occurrences(const std::string& text, const std::string& pattern) {
    std::size_t count = 0;
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ReplaceAll, ReplacesEveryOccurrenceLeftToRightWithoutOverlap) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // Scanning resumes after each match, so "aaa" with "aa" gives "ba"; an inserted replacement is
    // not scanned again even when it contains the pattern; an empty pattern leaves the text
    // unchanged.
    for (const Case& c : std::initializer_list<Case>{
             {"a__X__b__X__", "__X__", "1", "a1b1"},
             {"aaaa", "aa", "b", "bb"},
             {"aaa", "aa", "b", "ba"},
             {"no placeholder", "__X__", "1", "no placeholder"},
             {"", "__X__", "1", ""},
             {"xy", "", "1", "xy"},
             {"__X__", "__X__", "__X____X__", "__X____X__"},
         }) {
        EXPECT_EQ(replace_all(c.text, c.pattern, c.replacement), c.expected) << c.text;
    }
}

TEST(JsonStringLiteral, QuotesAndEscapes) {
    EXPECT_EQ(json_string_literal("0.1.2"), "\"0.1.2\"");
    // Quote, backslash and newline are each escaped: a"b\c plus newline becomes "a\"b\\c\n" inside
    // quotes.
    EXPECT_EQ(json_string_literal("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
}

TEST(StartupScript, HoldsEachPlaceholderOnceAndTheServiceHost) {
    const std::string& script = startup_script();
    // Exactly once each, so one replacement fills the only spot and none can be left over.
    EXPECT_EQ(occurrences(script, "__INSTITUTE__"), 1u);
    EXPECT_EQ(occurrences(script, "__VERSION__"), 1u);
    EXPECT_NE(script.find("location.hostname === \"" + std::string(kServiceHost) + "\""),
              std::string::npos);
}

TEST(StartupScript, FillsTheEditionAndTheVersion) {
    auto version = parse_version("0.1.2");
    ASSERT_TRUE(version.ok());
    const std::string desktop = filled_startup_script(false, *version);
    EXPECT_NE(desktop.find("var institute = false;"), std::string::npos);
    EXPECT_NE(desktop.find("version: \"0.1.2\","), std::string::npos);
    EXPECT_EQ(desktop.find("__INSTITUTE__"), std::string::npos);
    EXPECT_EQ(desktop.find("__VERSION__"), std::string::npos);

    // Pre-release and build metadata must survive parsing and appear in the script verbatim.
    auto pre_release = parse_version("1.0.0-rc.1+build.5");
    ASSERT_TRUE(pre_release.ok());
    const std::string institute = filled_startup_script(true, *pre_release);
    EXPECT_NE(institute.find("var institute = true;"), std::string::npos);
    EXPECT_NE(institute.find("version: \"1.0.0-rc.1+build.5\","), std::string::npos);
}

// Runs the filled script in Node against a small stand-in for the page (see
// tests/data/main/startup_script_cases.js), which checks what it did in each setting.
TEST(StartupScript, BehavesInAPageAsDescribed) {
    // std::system returns non-zero when node cannot run, and the test is then skipped, not failed.
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no node";
    auto version = parse_version("0.1.2");
    ASSERT_TRUE(version.ok());
    for (bool institute : {false, true}) {
        const std::string path = ::testing::TempDir() + "/startup_script_" +
                                 (institute ? "institute" : "desktop") + ".js";
        // One file per edition; the case file gets the script path, the edition name and the
        // service host, and exit status 0 means all its checks passed.
        std::ofstream(path) << filled_startup_script(institute, *version);
        const std::string command = "node " CORVELA_TEST_DATA_DIR "/main/startup_script_cases.js " +
                                    path + " " + (institute ? "institute" : "desktop") + " " +
                                    std::string(kServiceHost);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace corvela
