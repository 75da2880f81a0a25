// The window's main-frame rule list and the link policy must agree: the engine stops
// exactly the http(s) pages that the link test sends to the system. The rule list's
// filters are evaluated here the way the engine does, as case-insensitive regular
// expressions over the serialised address.

#include "shell/main_frame_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "main/link_policy.h"

namespace corvela {
namespace {

std::vector<std::string> on_site_hosts() {
    return {ON_SITE_LINK_HOSTS.begin(), ON_SITE_LINK_HOSTS.end()};
}

// Applies the rule list to an address: rules in order, a block stops the load and a later
// matching ignore-previous-rules lifts it again.
bool rule_list_blocks(const nlohmann::json& rules, const std::string& address) {
    bool blocked = false;
    for (const auto& rule : rules) {
        const std::regex filter(rule["trigger"]["url-filter"].get<std::string>(),
                                std::regex::ECMAScript | std::regex::icase);
        if (!std::regex_search(address, filter)) continue;
        const std::string action = rule["action"]["type"];
        if (action == "block") blocked = true;
        if (action == "ignore-previous-rules") blocked = false;
    }
    return blocked;
}

void expect_agreement(const nlohmann::json& rules, const Url& url) {
    const bool web = url.scheme() == "http" || url.scheme() == "https";
    // Mail and telephone addresses never reach the network; the failed load hands them over.
    EXPECT_EQ(rule_list_blocks(rules, url.href()), web && is_external_link(url));
}

TEST(MainFrameRules, EveryRuleCoversTheTopFrameDocumentsOnly) {
    const auto rules = nlohmann::json::parse(main_frame_rule_list(on_site_hosts()));
    ASSERT_EQ(rules.size(), 1 + ON_SITE_LINK_HOSTS.size());
    EXPECT_EQ(rules[0]["action"]["type"], "block");
    for (const auto& rule : rules) {
        EXPECT_EQ(rule["trigger"]["resource-type"], nlohmann::json::array({"document"}));
        // Without it the engine would stop third-party iframes too.
        EXPECT_EQ(rule["trigger"]["load-context"], nlohmann::json::array({"top-frame"}));
    }
}

TEST(MainFrameRules, AgreeWithTheLinkTestOnTheLinkTable) {
    std::ifstream in(CORVELA_TEST_DATA_DIR "/main/link_cases.json");
    const auto cases = nlohmann::json::parse(in);
    if (cases["service_host"] != kServiceHost || cases["sign_in_host"] != kSignInHost) {
        GTEST_SKIP() << "the cases are written for the default hosts";
    }
    const auto rules = nlohmann::json::parse(main_frame_rule_list(on_site_hosts()));
    for (const auto& c : cases["cases"]) {
        if (c.value("failure", false)) continue;
        SCOPED_TRACE("address: " + c["input"].get<std::string>());
        const auto url = Url::parse(c["input"].get<std::string>());
        ASSERT_TRUE(url.has_value());
        expect_agreement(rules, *url);
    }
}

// Built for a service host of our own, so the test also holds for other build settings.
TEST(MainFrameRules, AgreeOnUserInfoPortsCaseDotsEncodingAndInternationalHosts) {
    const std::vector<std::string> hosts = {"exam.test", "www.exam.test", "sign-in.test"};
    const auto rules = nlohmann::json::parse(main_frame_rule_list(hosts));
    struct Case {
        const char* address;
        bool blocked;
    };
    const Case cases[] = {
        {"https://exam.test/", false},
        {"http://exam.test:8080/x", false},
        {"HTTPS://EXAM.TEST/Path", false},
        {"https://WWW.Exam.Test:443/", false},
        {"https://user:pass@exam.test/", false},
        {"https://evil.test@exam.test/", false},
        {"https://a@b@exam.test/", false},
        {"https://exam%2Etest/", false},
        {"https://%65xam.test/", false},
        {"https://ｅｘａｍ．ｔｅｓｔ/", false},
        {"https://sign-in.test/o", false},
        {"https://exam.test@evil.test/", true},
        {"http://exam.test:80@evil.test/", true},
        {"https://exam.test:443@evil.test:8443/", true},
        {"https://exam.test%2F@evil.test/", true},
        {"https://exam.test./", true},
        {"https://exam.test.evil.test/", true},
        {"https://examxtest/", true},
        {"https://www.exam.test.evil.test/", true},
        {"https://sub.exam.test/", true},
        {"https://evil.test/exam.test/", true},
        {"https://evil.test/?h=https://exam.test/", true},
        {"https://exäm.test/", true},
        {"https://xn--exm-qla.test/", true},
        {"https://[::1]/", true},
        {"http://127.0.0.1/", true},
        {"mailto:a@exam.test", false},
        {"tel:+4930123456", false},
        {"about:blank", false},
        {"ws://evil.test/", false},
        {"corvela-app://localhost/index.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto url = Url::parse(c.address);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(rule_list_blocks(rules, url->href()), c.blocked) << url->href();
    }
}

TEST(MainFrameRules, HostFilterEscapesEveryDot) {
    const std::regex filter(main_frame_host_filter("a.b"), std::regex::icase);
    EXPECT_TRUE(std::regex_search("https://a.b/", filter));
    EXPECT_FALSE(std::regex_search("https://axb/", filter));
}

}  // namespace
}  // namespace corvela
