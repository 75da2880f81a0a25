/*
 * Tests the page bridge helpers. new_bridge_key makes the secret key and bridge_script builds the
 * script that carries it into the page. parse_bridge_message reads a message sent back from the
 * page, bridge_key_matches checks its key and bridge_reply_text builds the answer. A message is a
 * JSON object with a string key and command plus either JSON args or a bytes array of values 0 to
 * 255, and a reply carries ok with either a value or an error text.
 */
#include "shell/page_bridge.h"

#include <gtest/gtest.h>

#include <set>

namespace corvela {
namespace {

// Twenty keys, each of 64 lowercase hex characters and all different; 32 bytes written as hex give
// 64 characters.
TEST(PageBridge, KeysAreFreshHexOfThirtyTwoBytes) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string key = new_bridge_key();
        ASSERT_EQ(key.size(), 64u);
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(PageBridge, TheScriptHoldsTheKeyAndDefinesTheBridgeOnly) {
    const std::string script = bridge_script("abc123");
    // The key appears quoted as a string literal in the script.
    EXPECT_NE(script.find("\"abc123\""), std::string::npos);
    EXPECT_NE(script.find("__SHELL_INTERNALS__"), std::string::npos);
    EXPECT_NE(script.find(kBridgeHandlerName), std::string::npos);
}

TEST(PageBridge, ReadsJsonArgumentsAndRawBytes) {
    auto json =
        parse_bridge_message(R"({"key":"k","command":"set_app_title","args":{"title":"x"}})");
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(json->key, "k");
    EXPECT_EQ(json->command, "set_app_title");
    EXPECT_EQ(std::get<nlohmann::json>(json->args), (nlohmann::json{{"title", "x"}}));

    auto bytes = parse_bridge_message(R"({"key":"k","command":"c","bytes":[0,7,255]})");
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->args),
              (std::vector<std::uint8_t>{0, 7, 255}));
}

// Refused are anything that is not a JSON object, a missing key or command, a non-string key,
// bytes outside 0 to 255, and bytes given as a string.
TEST(PageBridge, RefusesMalformedMessages) {
    for (const char* text :
         {"", "[]", "not json", R"({"command":"c"})", R"({"key":"k"})",
          R"({"key":1,"command":"c"})", R"({"key":"k","command":"c","bytes":[256]})",
          R"({"key":"k","command":"c","bytes":[-1]})",
          R"({"key":"k","command":"c","bytes":"AAE="})"}) {
        EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
    }
}

TEST(PageBridge, KeyComparisonIsWholeAndExact) {
    EXPECT_TRUE(bridge_key_matches("abcd", "abcd"));
    EXPECT_FALSE(bridge_key_matches("abcd", "abce"));
    // A prefix is not a match, so a shortened key is refused.
    EXPECT_FALSE(bridge_key_matches("abcd", "abc"));
    EXPECT_FALSE(bridge_key_matches("abcd", ""));
}

// Every changed key keeps the length and the last character, so only a comparison that covers
// every position refuses them all.
TEST(PageBridge, AKeyOfTheRightLengthThatDiffersAnywhereIsRefused) {
    const std::string key = new_bridge_key();
    // The key with the characters at `places` changed; the last one is always kept.
    const auto changed_at = [&key](std::initializer_list<std::size_t> places) {
        std::string other = key;
        // Swapping '0' for '1' and anything else for '0' always changes the character.
        for (std::size_t at : places) other[at] = other[at] == '0' ? '1' : '0';
        return other;
    };
    const std::size_t middle = key.size() / 2;
    const struct {
        const char* where;
        std::string given;
    } cases[] = {
        {"first", changed_at({0})},
        {"second", changed_at({1})},
        {"middle", changed_at({middle})},
        {"last but one", changed_at({key.size() - 2})},
        {"first and middle", changed_at({0, middle})},
        {"all but the last", std::string(key.size() - 1, key[0] == 'f' ? 'e' : 'f') + key.back()},
    };
    ASSERT_TRUE(bridge_key_matches(key, key));
    for (const auto& c : cases) {
        ASSERT_EQ(c.given.size(), key.size()) << c.where;
        ASSERT_EQ(c.given.back(), key.back()) << c.where;
        EXPECT_FALSE(bridge_key_matches(key, c.given)) << c.where;
    }
}

TEST(PageBridge, RepliesCarryTheValueOrTheRefusal) {
    // A null value still arrives as ok true with value null.
    EXPECT_EQ(nlohmann::json::parse(bridge_reply_text(nlohmann::json(nullptr))),
              (nlohmann::json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(nlohmann::json::parse(bridge_reply_text(Err("Command x not found"))),
              (nlohmann::json{{"ok", false}, {"error", "Command x not found"}}));
}

}  // namespace
}  // namespace corvela
