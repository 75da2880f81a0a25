/*
 * Checks how a page command's text argument is read from JSON or byte arguments, and how a
 * PageReply shared by copies sends exactly one answer. The helpers build a set_app_title call and
 * a reply whose answers land in a shared Sent. The tests can then count those answers after every
 * reply object is gone.
 */
#include "shell/page_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvela {
namespace {

// Held through a shared_ptr so the recorded answers outlive every PageReply copy, which the drop
// test needs when it counts after its scope ends.
struct Sent {
    std::vector<Result<nlohmann::json>> answers;
};

// The lambda captures the shared_ptr by value, so each copy of the reply's callback keeps the same
// Sent alive.
PageReply recording_reply(std::shared_ptr<Sent> sent) {
    return PageReply([sent](Result<nlohmann::json> answer) { sent->answers.push_back(answer); });
}

// The command name set_app_title appears in every expected error text. The other fields are left
// empty, and this reply discards whatever it is given.
PageCommandCall call_with(CommandArgs args) {
    return PageCommandCall{"set_app_title",
                           std::move(args),
                           nullptr,
                           nullptr,
                           PageReply([](Result<nlohmann::json>) {}),
                           {}};
}

TEST(CommandTextArgument, ReadsTextNullOrMissingAndRefusesOtherTypes) {
    struct Case {
        nlohmann::json args;
        std::optional<std::string> text;
        std::string error;
    };
    // A null title and a missing key both give nullopt, and a null args value is read like an
    // empty object. A non-object such as an array fails with its own message, which still names
    // the key.
    const std::vector<Case> cases = {
        {{{"title", "Hello"}}, "Hello", ""},
        {{{"title", ""}}, "", ""},
        {{{"title", nullptr}}, std::nullopt, ""},
        {nlohmann::json::object(), std::nullopt, ""},
        {nullptr, std::nullopt, ""},
        {{{"title", 42}},
         std::nullopt,
         "invalid args `title` for command `set_app_title`: invalid type: integer `42`, "
         "expected a string"},
        {{{"title", {{"a", 1}}}},
         std::nullopt,
         "invalid args `title` for command `set_app_title`: invalid type: map, expected a "
         "string"},
        {{{"title", true}},
         std::nullopt,
         "invalid args `title` for command `set_app_title`: invalid type: boolean `true`, "
         "expected a string"},
        {nlohmann::json::array({1}), std::nullopt,
         "invalid args `title` for command `set_app_title`: command arguments must be a JSON "
         "object"},
    };
    for (const auto& c : cases) {
        auto result = command_text_argument(call_with(c.args), "title");
        // An empty expected error marks a case that must succeed with the expected optional text.
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.args.dump() << ": " << result.error();
            EXPECT_EQ(*result, c.text) << c.args.dump();
        } else {
            ASSERT_FALSE(result.ok()) << c.args.dump();
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

TEST(CommandTextArgument, RefusesARawBytesPayload) {
    auto result = command_text_argument(call_with(std::vector<std::uint8_t>{1, 2}), "title");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "command set_app_title expected a value for key title but the IPC call used a "
              "bytes payload");
}

// The first answer wins. resolve(nullptr) is recorded as a success, and the later reject and
// resolve on either copy are dropped. So the copies share one answered state, which the original
// also reports.
TEST(PageReply, AnswersOnceAcrossCopies) {
    auto sent = std::make_shared<Sent>();
    PageReply reply = recording_reply(sent);
    PageReply copy = reply;
    copy.resolve(nullptr);
    reply.reject("too late");
    copy.resolve(1);
    ASSERT_EQ(sent->answers.size(), 1u);
    EXPECT_TRUE(sent->answers[0].ok());
    EXPECT_TRUE(reply.answered());
}

// When the last copy goes out of scope unanswered, one failing answer is sent, not one per copy.
TEST(PageReply, ACallDroppedUnansweredIsRejected) {
    auto sent = std::make_shared<Sent>();
    {
        PageReply reply = recording_reply(sent);
        PageReply copy = reply;
    }
    ASSERT_EQ(sent->answers.size(), 1u);
    EXPECT_FALSE(sent->answers[0].ok());
}

}  // namespace
}  // namespace corvela
