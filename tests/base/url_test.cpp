// Runs the shared URL parsing test data (urltestdata.json) and our own cases recorded from a
// browser-grade URL implementation (extra_cases.json), one table-driven test per file.

#include "base/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace corvela {
namespace {

struct UrlCase {
    std::string file;
    std::size_t index = 0;
    std::string input;
    std::optional<std::string> base;
    bool failure = false;
    std::map<std::string, std::string> expected;  // accessor name -> value
};

const std::vector<std::string> kAccessors = {"href",     "origin", "protocol", "username",
                                             "password", "host",   "hostname", "port",
                                             "pathname", "search", "hash"};

bool is_surrogate_escape(std::string_view text, std::size_t at, unsigned low, unsigned high) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    unsigned value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        value = value * 16 + unsigned(digit);
    }
    return value >= low && value <= high;
}

// Script strings may hold lone surrogates, which a browser turns into U+FFFD before parsing
// a URL. The JSON reader rejects them, so the same replacement is made in the JSON text.
std::string replace_lone_surrogates(std::string_view json) {
    std::string out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        if (is_surrogate_escape(json, i, 0xD800, 0xDBFF) &&
            is_surrogate_escape(json, i + 6, 0xDC00, 0xDFFF)) {
            out.append(json.substr(i, 12));
            i += 11;
        } else if (is_surrogate_escape(json, i, 0xD800, 0xDFFF)) {
            out += "\\uFFFD";
            i += 5;
        } else {
            out.append(json.substr(i, 2));  // any other escape, kept whole
            i += 1;
        }
    }
    return out;
}

std::vector<UrlCase> load_cases(const std::string& file) {
    std::ifstream in(std::string(CORVELA_TEST_DATA_DIR) + "/url/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(replace_lone_surrogates(text.str()), nullptr,
                                            /*allow_exceptions=*/false);
    std::vector<UrlCase> cases;
    if (!json.is_array()) return cases;  // the count checks below then fail
    for (const auto& entry : json) {
        if (!entry.is_object()) continue;  // strings are comments
        UrlCase c;
        c.file = file;
        c.index = cases.size();
        c.input = entry.at("input").get<std::string>();
        if (entry.contains("base") && !entry.at("base").is_null())
            c.base = entry.at("base").get<std::string>();
        c.failure = entry.value("failure", false);
        for (const auto& name : kAccessors)
            if (entry.contains(name)) c.expected[name] = entry.at(name).get<std::string>();
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string accessor(const Url& url, const std::string& name) {
    if (name == "href") return url.href();
    if (name == "origin") return url.origin();
    if (name == "protocol") return url.protocol();
    if (name == "username") return url.username();
    if (name == "password") return url.password();
    if (name == "host") return url.host();
    if (name == "hostname") return url.hostname();
    if (name == "port") return url.port();
    if (name == "pathname") return url.pathname();
    if (name == "search") return url.search();
    return url.hash();
}

// What differs between the case's expectation and our parse; empty when they agree.
std::string mismatches(const UrlCase& c) {
    const auto url = c.base ? Url::parse(c.input, *c.base) : Url::parse(c.input);
    if (c.failure) return url ? "parsed as " + url->href() + " but must fail\n" : "";
    if (!url) return "failed to parse\n";
    if (c.expected.empty()) return "the case lists no expectation\n";
    std::string out;
    for (const auto& [name, value] : c.expected) {
        const std::string actual = accessor(*url, name);
        if (actual != value) out += name + " is \"" + actual + "\", expected \"" + value + "\"\n";
    }
    // A serialised URL parses back to itself.
    const auto reparsed = Url::parse(url->href());
    if (!reparsed || reparsed->href() != url->href()) out += "href does not parse back to itself\n";
    return out;
}

struct DataFile {
    const char* name;
    std::size_t expected_cases;  // 0: any number above zero
};

// Shown by GoogleTest in test names and failure messages.
void PrintTo(const DataFile& file, std::ostream* os) {
    *os << file.name;
}

class UrlDataTest : public ::testing::TestWithParam<DataFile> {};

// Every case of a data file, each failure naming its case.
TEST_P(UrlDataTest, EveryCaseParsesAsExpected) {
    const DataFile& file = GetParam();
    const auto cases = load_cases(file.name);
    if (file.expected_cases != 0) {
        EXPECT_EQ(cases.size(), file.expected_cases) << "cases lost in loading";
    }
    ASSERT_FALSE(cases.empty()) << "no cases loaded";
    std::size_t passed = 0, failures = 0;
    for (const auto& c : cases) {
        failures += c.failure ? 1 : 0;
        const std::string problems = mismatches(c);
        if (problems.empty()) {
            ++passed;
            continue;
        }
        ADD_FAILURE() << file.name << " #" << c.index
                      << " input: " << nlohmann::json(c.input).dump()
                      << " base: " << (c.base ? nlohmann::json(*c.base).dump() : "null") << "\n"
                      << problems;
    }
    std::cout << file.name << ": " << passed << " of " << cases.size() << " cases passed ("
              << failures << " must fail)\n";
}

std::string test_name(const ::testing::TestParamInfo<DataFile>& file) {
    const std::string name = file.param.name;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Files, UrlDataTest,
                         ::testing::Values(DataFile{"urltestdata.json", 601},
                                           DataFile{"extra_cases.json", 0}),
                         test_name);

// Bytes that are not UTF-8 cannot appear in the JSON data; they turn into U+FFFD as they would
// when a browser decodes them, one per maximal ill-formed part.
TEST(UrlParse, ReplacesIllFormedUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://a/\xFF", "http://a/%EF%BF%BD"},
        {"http://a/?\xE2\x82", "http://a/?%EF%BF%BD"},
        {"http://a/#\xC0\xAF", "http://a/#%EF%BF%BD%EF%BF%BD"},
        {"http://a/\xED\xA0\x80x", "http://a/%EF%BF%BD%EF%BF%BD%EF%BF%BDx"},
        {"http://a/\xF0\x9F\x92\xA9", "http://a/%F0%9F%92%A9"},
    };
    for (const auto& [input, href] : cases) {
        const auto url = Url::parse(input);
        ASSERT_TRUE(url.has_value()) << input;
        EXPECT_EQ(url->href(), href);
    }
    EXPECT_FALSE(Url::parse("http://\xFF.com/").has_value());  // U+FFFD is no domain letter
}

// Node's URL class skips the bidi checks of host names that the standard asks for, so these
// answers come from the rules themselves rather than from recording.
TEST(UrlParse, HostBidiRules) {
    struct Case {
        const char* host;
        const char* expected;  // nullptr: not a valid host
    };
    const Case cases[] = {
        {"a.\u05E9", "a.xn--ueb"},               // a left-to-right label beside a Hebrew one
        {"\u05E9-\u05E9", "xn----fjcb"},         // a hyphen inside a right-to-left label
        {"\u05E9\u0661", "xn--ueb4v"},           // Arabic digits after a Hebrew letter
        {"\u05E9\u05B0", "xn--7cb7i"},           // ends in a mark after a letter
        {"\u05E9\u2603\u05E9", "xn--ueba767v"},  // a symbol IDNA2008 alone would refuse
        {"\u06F3\u2603.example", "xn--gmb810n.example"},  // European digits: no bidi name
        {"1.\u05E9", nullptr},                            // a label must start with a letter
        {"\u05E9.1", nullptr},
        {"\u0661\u0662.example", nullptr},  // Arabic digits cannot start a label
        {"\u05E91\u0661", nullptr},         // European and Arabic digits mixed
        {"\u05E9-\u0308", nullptr},         // ends in a mark after a hyphen
        {"\u05E9\u2603", nullptr},          // ends in a symbol
        {"a\u05E9", nullptr},               // Hebrew inside a left-to-right label
    };
    for (const auto& c : cases) {
        const auto url = Url::parse(std::string("https://") + c.host + "/");
        if (c.expected == nullptr) {
            EXPECT_FALSE(url.has_value()) << c.host << " parsed as " << url->href();
        } else {
            ASSERT_TRUE(url.has_value()) << c.host;
            EXPECT_EQ(url->hostname(), c.expected);
        }
    }
}

TEST(UrlParse, BaseGivenAsUrlOrText) {
    const auto base = Url::parse("https://quorlen.com/exam/start?x=1#top");
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(Url::parse("../a/./b", &*base)->href(), "https://quorlen.com/a/b");
    EXPECT_EQ(Url::parse("?y", "https://quorlen.com/exam/start?x=1")->href(),
              "https://quorlen.com/exam/start?y");
    EXPECT_FALSE(Url::parse("x", "not a url").has_value());
    EXPECT_FALSE(Url::parse("relative/path").has_value());
    EXPECT_EQ(*Url::parse("HTTPS://QUORLEN.COM:443"), *Url::parse("https://quorlen.com/"));
    EXPECT_EQ(Url::parse("https://quorlen.com:444/")->port_number(), 444);
    EXPECT_FALSE(Url::parse("https://quorlen.com/")->port_number().has_value());
}

}  // namespace
}  // namespace corvela
