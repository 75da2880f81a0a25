/*
 * Tests the strict semantic-version parser, its formatter and its two orderings. Parsing is
 * checked three ways: accepted text must round-trip through version_text, one version is split
 * into its fields, and a list of malformed strings must be refused. Ordering checks
 * compare_precedence, which ignores build metadata, against compare_with_build, which uses build
 * metadata only to break ties. The helper v parses text that is expected to be valid and falls
 * back to a default SemVer, so a bad parse is reported without ending the test.
 */
#include "base/semver.h"

#include <gtest/gtest.h>

namespace corvela {
namespace {

TEST(SemVerParse, AcceptsStrictVersionsAndFormatsThemBack) {
    // The last entry is the largest 64-bit unsigned value, so the major number may use the full
    // range. "1.0.0+001" shows that build identifiers may keep leading zeros.
    const char* texts[] = {"0.1.2",
                           "1.0.0-alpha",
                           "1.0.0-alpha.1",
                           "1.0.0-0.3.7",
                           "1.0.0-x.7.z.92",
                           "1.0.0-x-y-z.--",
                           "1.0.0+20130313",
                           "1.0.0-beta+exp.sha.5114f85",
                           "1.0.0+21AF26D3----117B344092BD",
                           "1.0.0+001",
                           "18446744073709551615.0.0"};
    for (const char* text : texts) {
        auto version = parse_version(text);
        ASSERT_TRUE(version.ok()) << text << ": " << version.error();
        // The round trip is byte for byte, so identifiers are kept as text: "001" must come back
        // as "001" and not as "1".
        EXPECT_EQ(version_text(*version), text);
    }
}

TEST(SemVerParse, SplitsTheParts) {
    auto version = parse_version("3.20.100-rc.1+build.7");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version->major, 3u);
    EXPECT_EQ(version->minor, 20u);
    EXPECT_EQ(version->patch, 100u);
    EXPECT_EQ(version->pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(version->build, (std::vector<std::string>{"build", "7"}));
}

TEST(SemVerParse, RefusesWhatTheStandardRefuses) {
    // Covers missing and extra parts, a prefix, surrounding spaces, leading zeros in numeric parts
    // and numeric pre-release identifiers, empty identifiers, characters outside letters, digits
    // and hyphen, and a major number one past the 64-bit maximum. "1.2.3-+b" has an empty
    // pre-release before its build part.
    const char* texts[] = {"",           "1",        "1.2",       "1.2.3.4",
                           "v1.2.3",     " 1.2.3",   "1.2.3 ",    "01.2.3",
                           "1.02.3",     "1.2.03",   "1.2.3-",    "1.2.3+",
                           "1.2.3-a..b", "1.2.3-01", "1.2.3-a_b", "1.2.3+a..b",
                           "1.2.-3",     "-1.2.3",   "1.2.3-é",   "18446744073709551616.0.0",
                           "1..3",       "1.2.3-+b"};
    for (const char* text : texts) {
        EXPECT_FALSE(parse_version(text).ok()) << '"' << text << '"';
    }
}

SemVer v(const char* text) {
    auto version = parse_version(text);
    EXPECT_TRUE(version.ok()) << text;
    // A helper that returns a value cannot use ASSERT_TRUE, so it records the failure and returns
    // a default SemVer, which lets the calling test carry on.
    return version.value_or(SemVer{});
}

// Each row ranks strictly below the next.
TEST(SemVerOrder, FollowsPrecedence) {
    const char* ascending[] = {"1.0.0-alpha",
                               "1.0.0-alpha.1",
                               "1.0.0-alpha.beta",
                               "1.0.0-beta",
                               "1.0.0-beta.2",
                               "1.0.0-beta.11",
                               "1.0.0-rc.1",
                               "1.0.0",
                               "1.0.1",
                               "1.1.0",
                               "2.0.0",
                               "10.0.0",
                               "18446744073709551615.0.0"};
    // Each adjacent pair is checked in both directions. compare_with_build must agree with
    // precedence here because no entry carries build metadata.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const SemVer lower = v(ascending[i]);
        const SemVer higher = v(ascending[i + 1]);
        EXPECT_EQ(compare_precedence(lower, higher), std::strong_ordering::less)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_EQ(compare_precedence(higher, lower), std::strong_ordering::greater);
        EXPECT_EQ(compare_with_build(lower, higher), std::strong_ordering::less);
    }
}

TEST(SemVerOrder, NumericIdentifiersCompareByValueOfAnyLength) {
    // These identifiers are longer than a 64-bit number can hold, yet they must still compare by
    // value: twenty nines rank below a one followed by twenty zeros.
    EXPECT_EQ(compare_precedence(v("1.0.0-99999999999999999999"), v("1.0.0-100000000000000000000")),
              std::strong_ordering::less);
    EXPECT_EQ(compare_precedence(v("1.0.0-9"), v("1.0.0-10")), std::strong_ordering::less);
    // A numeric identifier ranks below an alphanumeric one.
    EXPECT_EQ(compare_precedence(v("1.0.0-10"), v("1.0.0-a")), std::strong_ordering::less);
}

TEST(SemVerOrder, BuildMetadataOnlyBreaksTiesForTheUpdateOrder) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering with_build;
    };
    // Build identifiers break ties by the same rules as pre-release ones: numeric by value (9
    // before 10), numeric before alphanumeric, and a shorter list before a longer one with the
    // same prefix. A version with build metadata ranks below the same version without it, "01"
    // ranks below "1", and a pre-release difference decides before the build is looked at.
    const Case cases[] = {
        {"1.0.0+1", "1.0.0+2", std::strong_ordering::less},
        {"1.0.0+9", "1.0.0+10", std::strong_ordering::less},
        {"1.0.0+10", "1.0.0+a", std::strong_ordering::less},
        {"1.0.0+a", "1.0.0+a.1", std::strong_ordering::less},
        {"1.0.0+a", "1.0.0", std::strong_ordering::less},
        {"1.0.0+a", "1.0.0+a", std::strong_ordering::equal},
        {"1.0.0+01", "1.0.0+1", std::strong_ordering::less},
        {"1.0.0-rc.1+z", "1.0.0+a", std::strong_ordering::less},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_with_build(v(c.a), v(c.b)), c.with_build) << c.a << " vs " << c.b;
        // When the pre-release parts match, precedence must call the versions equal whatever their
        // builds. The last case differs in pre-release, so it skips this check.
        if (v(c.a).pre_release == v(c.b).pre_release) {
            EXPECT_EQ(compare_precedence(v(c.a), v(c.b)), std::strong_ordering::equal)
                << c.a << " vs " << c.b;
        }
    }
}

}  // namespace
}  // namespace corvela
