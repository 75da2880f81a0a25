/*
 * Checks parsing a release manifest and choosing a platform entry from it for a target. It also
 * covers the RFC 3339 date-time check and filling the placeholders of an update endpoint URL.
 * Tests build the JSON text from small pieces. They compare the parsed version through
 * version_text, or the chosen entry through its signature and url.
 */
#include "updater/release_manifest.h"

#include <gtest/gtest.h>

#include "updater/endpoint.h"

namespace corvela::updater {
namespace {

// Parses a version for the endpoint cases, reporting the text when it fails.
SemVer version(std::string_view text) {
    Result<SemVer> parsed = parse_version(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return *parsed;
}

TEST(ReleaseManifestTest, ReadsVersionsAndFields) {
    struct Case {
        std::string json;
        std::string version;  // "" when the manifest must be refused
    };
    // Most cases carry this top-level url and signature, so only the version and other fields vary
    // between them.
    const std::string pkg = R"("url":"https://example.com/p","signature":"c2ln")";
    // Leading v prefixes are stripped, even repeated ones, but an uppercase V is refused. name is
    // used when version is missing, but both together are refused. notes and pub_date may be null
    // and unknown fields are ignored, but pub_date must be a real date: a leap second passes while
    // February 30 does not. A package needs both url and signature with an absolute url, and each
    // platform entry needs both too.
    for (const Case& c : std::vector<Case>{
             {R"({"version":"1.2.3",)" + pkg + "}", "1.2.3"},
             {R"({"version":"v1.2.3",)" + pkg + "}", "1.2.3"},
             {R"({"version":"vv1.2.3-rc.1+b7",)" + pkg + "}", "1.2.3-rc.1+b7"},
             {R"({"name":"2.0.0",)" + pkg + "}", "2.0.0"},
             {R"({"version":"1.2.3","notes":"n","pub_date":"2024-02-29T23:59:60.25+05:30",)" + pkg +
                  "}",
              "1.2.3"},
             {R"({"version":"1.2.3","notes":null,"pub_date":null,"extra":[1],)" + pkg + "}",
              "1.2.3"},
             {R"({"version":"V1.2.3",)" + pkg + "}", ""},
             {R"({"version":"1.2",)" + pkg + "}", ""},
             {R"({"version":1,)" + pkg + "}", ""},
             {R"({"version":"1.2.3","name":"1.2.3",)" + pkg + "}", ""},
             {"{" + pkg + "}", ""},
             {R"({"version":"1.2.3","notes":5,)" + pkg + "}", ""},
             {R"({"version":"1.2.3","pub_date":"2024-02-30T00:00:00Z",)" + pkg + "}", ""},
             {R"({"version":"1.2.3","pub_date":"yesterday",)" + pkg + "}", ""},
             {R"({"version":"1.2.3","url":"https://example.com/p"})", ""},
             {R"({"version":"1.2.3","signature":"c2ln"})", ""},
             {R"({"version":"1.2.3","url":"/relative","signature":"c2ln"})", ""},
             {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://e.com/p"}}})", ""},
             {R"({"version":"1.2.3","platforms":[]})", ""},
             {R"(["1.2.3"])", ""},
             {R"({"version":"1.2.3",)", ""},
         }) {
        Result<ReleaseManifest> manifest = parse_release_manifest(c.json);
        if (c.version.empty()) {
            EXPECT_FALSE(manifest.ok()) << c.json;
        } else {
            ASSERT_TRUE(manifest.ok()) << c.json << ": " << manifest.error();
            EXPECT_EQ(version_text(manifest->version), c.version) << c.json;
        }
    }
}

TEST(ReleaseManifestTest, PlatformChoiceFollowsTheKeyOrder) {
    // Each entry uses its name as its signature and as the url's last path part, so the chosen
    // entry can be told by either.
    auto entry = [](const std::string& name) {
        return "{\"url\":\"https://example.com/" + name + "\",\"signature\":\"" + name + "\"}";
    };
    const std::string top = R"("url":"https://example.com/top","signature":"top")";
    struct Case {
        std::string platforms;  // inner text of "platforms", or "-" for none
        UpdateTarget target;
        std::string chosen;  // "" when nothing matches
    };
    // For Linux, the -installer entry wins over the plain one in either key order, and a Linux
    // target never takes Windows keys. For Windows, the -nsis entry is taken over a plain one
    // listed before it. An empty platforms object matches nothing. Only when platforms is absent
    // does the top-level url and signature become the choice.
    for (const Case& c : std::vector<Case>{
             {"\"linux-x86_64-installer\":" + entry("a") + ",\"linux-x86_64\":" + entry("b"),
              kLinuxTarget, "a"},
             {"\"linux-x86_64\":" + entry("b") + ",\"linux-x86_64-installer\":" + entry("a"),
              kLinuxTarget, "a"},
             {"\"linux-x86_64\":" + entry("b"), kLinuxTarget, "b"},
             {"\"windows-x86_64-nsis\":" + entry("n") + ",\"windows-x86_64\":" + entry("w"),
              kLinuxTarget, ""},
             {"\"windows-x86_64\":" + entry("w") + ",\"windows-x86_64-nsis\":" + entry("n"),
              kWindowsTarget, "n"},
             {"\"windows-x86_64\":" + entry("w"), kWindowsTarget, "w"},
             {"\"darwin-aarch64\":" + entry("d"), kWindowsTarget, ""},
             {"", kLinuxTarget, ""},
             {"-", kLinuxTarget, "top"},
         }) {
        std::string json = "{\"version\":\"1.0.0\"," + top;
        // The - marker leaves platforms out entirely, which is not the same as an empty object.
        if (c.platforms != "-") json += ",\"platforms\":{" + c.platforms + "}";
        json += "}";
        Result<ReleaseManifest> manifest = parse_release_manifest(json);
        ASSERT_TRUE(manifest.ok()) << json << ": " << manifest.error();
        Result<ReleasePlatformEntry> chosen = choose_platform(*manifest, c.target);
        if (c.chosen.empty()) {
            EXPECT_FALSE(chosen.ok()) << json;  // top-level url and signature are ignored
        } else {
            ASSERT_TRUE(chosen.ok()) << json;
            EXPECT_EQ(chosen->signature, c.chosen) << json;
            // href gives the full url text, which must end with the entry's name.
            EXPECT_EQ(chosen->url.href(), "https://example.com/" + c.chosen) << json;
        }
    }
}

TEST(ReleaseManifestTest, Rfc3339DateTimes) {
    // Accepted: lowercase t and z, a fraction of nine digits, numeric offsets, February 29 in 2000
    // and a leap second.
    for (const char* good :
         {"2024-05-01T12:30:00Z", "2024-05-01t12:30:00z", "2024-05-01T12:30:00.123456789-07:00",
          "2000-02-29T00:00:00+00:00", "2016-12-31T23:59:60Z"}) {
        EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
    }
    // Rejected: a date alone, a space separator, no offset and no seconds. Also rejected are month
    // 13, February 29 in 1900, April 31, hour 24, minute 60, an empty fraction, an offset without
    // a colon, an offset of 24 hours, a two-digit year and a trailing space.
    for (const char* bad :
         {"2024-05-01", "2024-05-01 12:30:00Z", "2024-05-01T12:30:00", "2024-05-01T12:30Z",
          "2024-13-01T00:00:00Z", "1900-02-29T00:00:00Z", "2024-04-31T00:00:00Z",
          "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:00.Z",
          "2024-05-01T12:30:00+0100", "2024-05-01T12:30:00+24:00", "24-05-01T12:30:00Z",
          "2024-05-01T12:30:00Z "}) {
        EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
    }
}

TEST(EndpointTest, PlaceholdersInBothFormsAndTheEncodedVersion) {
    struct Case {
        std::string endpoint;
        std::string current;
        std::string filled;
    };
    // Placeholders are filled in brace form and in percent-encoded form with uppercase hex, every
    // time they appear. Lowercase hex and unknown names are left as they are. The version is
    // percent-encoded, so 1.0.0+build.7 becomes 1.0.0%2Bbuild.7, and for Linux the target, arch
    // and bundle type are linux, x86_64 and installer.
    for (const Case& c : std::vector<Case>{
             {"https://h/downloads/latest.json", "0.1.2", "https://h/downloads/latest.json"},
             {"https://h/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}", "0.1.2",
              "https://h/linux/x86_64/0.1.2?b=installer"},
             {"https://h/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D/"
              "%7B%7Bbundle_type%7D%7D",
              "1.0.0-rc.1", "https://h/linux-x86_64/1.0.0-rc.1/installer"},
             {"https://h/u?v={{current_version}}&again={{current_version}}", "1.0.0+build.7",
              "https://h/u?v=1.0.0%2Bbuild.7&again=1.0.0%2Bbuild.7"},
             {"https://h/{{unknown}}/%7b%7btarget%7d%7d", "1.0.0",
              "https://h/{{unknown}}/%7b%7btarget%7d%7d"},
         }) {
        EXPECT_EQ(fill_endpoint_placeholders(c.endpoint, version(c.current), kLinuxTarget),
                  c.filled)
            << c.endpoint;
    }
    // For the Windows target, the bundle type becomes nsis while the arch stays x86_64.
    EXPECT_EQ(fill_endpoint_placeholders("https://h/{{target}}/{{arch}}/{{bundle_type}}",
                                         version("1.0.0"), kWindowsTarget),
              "https://h/windows/x86_64/nsis");
}

}  // namespace
}  // namespace corvela::updater
