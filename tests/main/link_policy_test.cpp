// The link policy over a table of addresses whose expected parse comes from Node's WHATWG
// `URL` (tests/data/main/make_link_cases.js writes it).

#include "main/link_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace corvela {
namespace {

nlohmann::json load_cases() {
    std::ifstream in(CORVELA_TEST_DATA_DIR "/main/link_cases.json");
    return nlohmann::json::parse(in);
}

// Records the addresses handed to the system and answers with `result`.
struct RecordingOpener {
    std::vector<std::string> opened;
    Status result;
    SystemOpener opener() {
        return [this](const std::string& address) {
            opened.push_back(address);
            return result;
        };
    }
};

class LinkPolicyTable : public ::testing::Test {
  protected:
    void SetUp() override {
        cases_ = load_cases();
        if (cases_["service_host"] != kServiceHost || cases_["sign_in_host"] != kSignInHost) {
            GTEST_SKIP() << "the cases are written for the default hosts";
        }
    }
    nlohmann::json cases_;
};

TEST_F(LinkPolicyTable, ParsesLikeNodeAndDecidesEveryCase) {
    ASSERT_GT(cases_["cases"].size(), 90u);
    for (const auto& c : cases_["cases"]) {
        const std::string input = c["input"];
        SCOPED_TRACE("address: " + input);
        const auto url = Url::parse(input);
        if (c.value("failure", false)) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->href(), c["href"]);
        EXPECT_EQ(url->protocol(), c["protocol"]);
        EXPECT_EQ(url->hostname(), c["hostname"]);
        EXPECT_EQ(url->port(), c["port"]);
        const bool external = c["external"];
        EXPECT_EQ(is_external_link(*url), external);

        RecordingOpener navigation;
        EXPECT_EQ(guard_navigation(*url, navigation.opener()), !external);
        RecordingOpener new_window;
        EXPECT_EQ(guard_new_window(*url, new_window.opener()),
                  external ? NewWindowAnswer::Deny : NewWindowAnswer::Allow);
        // External addresses reach the system once, written out in full; others never.
        const auto handed =
            external ? std::vector<std::string>{url->href()} : std::vector<std::string>{};
        EXPECT_EQ(navigation.opened, handed);
        EXPECT_EQ(new_window.opened, handed);
    }
}

TEST(LinkPolicy, HandlerThatCannotStartStillKeepsTheLinkOutOfTheWindow) {
    RecordingOpener failing{{}, Err("no handler")};
    const auto url = Url::parse("mailto:info@" + std::string(kServiceHost));
    ASSERT_TRUE(url.has_value());
    EXPECT_FALSE(guard_navigation(*url, failing.opener()));
    EXPECT_EQ(guard_new_window(*url, failing.opener()), NewWindowAnswer::Deny);
    EXPECT_EQ(failing.opened.size(), 2u);
}

}  // namespace
}  // namespace corvela
