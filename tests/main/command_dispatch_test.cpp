#include "main/command_dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvela {
namespace {

// A call whose page answer lands in a future.
struct PendingCall {
    PendingCall(std::string name, nlohmann::json args) {
        auto answer = std::make_shared<std::promise<Result<nlohmann::json>>>();
        answered = answer->get_future();
        call = PageCommandCall{std::move(name),
                               std::move(args),
                               nullptr,
                               nullptr,
                               PageReply([answer](Result<nlohmann::json> result) {
                                   answer->set_value(std::move(result));
                               }),
                               {}};
    }
    PageCommandCall call{"", nullptr, nullptr, nullptr, PageReply([](auto) {}), {}};
    std::future<Result<nlohmann::json>> answered;
};

// Bodies that record which ran, on which thread, with what call, and answer the page.
struct RecordingCommands {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<nlohmann::json> args;
    std::vector<std::thread::id> threads;

    CommandBody body(std::string which) {
        return [this, which](PageCommandCall call) {
            {
                std::lock_guard lock(mutex);
                ran.push_back(which + ":" + call.name);
                args.push_back(std::get<nlohmann::json>(call.args));
                threads.push_back(std::this_thread::get_id());
            }
            call.reply.resolve(nullptr);
        };
    }
    AppCommands commands() { return {body("title"), body("icon")}; }
};

AsyncRuntime& test_runtime() {
    static AsyncRuntime* runtime = new AsyncRuntime(2);
    return *runtime;
}

TEST(CommandDispatch, StartsTheNamedBodyAsATaskWithTheWholeCall) {
    RecordingCommands recorded;
    const auto commands = recorded.commands();
    PendingCall title("set_app_title", {{"title", "Institute"}});
    PendingCall icon("set_app_icon", {{"png", nullptr}});
    EXPECT_TRUE(dispatch_command(std::move(title.call), commands, test_runtime()));
    ASSERT_EQ(title.answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(title.answered.get().ok());
    EXPECT_TRUE(dispatch_command(std::move(icon.call), commands, test_runtime()));
    ASSERT_EQ(icon.answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    std::lock_guard lock(recorded.mutex);
    EXPECT_EQ(recorded.ran, (std::vector<std::string>{"title:set_app_title", "icon:set_app_icon"}));
    EXPECT_EQ(recorded.args[0], nlohmann::json({{"title", "Institute"}}));
    EXPECT_EQ(recorded.args[1], nlohmann::json({{"png", nullptr}}));
    for (const auto& id : recorded.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(CommandDispatch, TakesOnlyTheExactNames) {
    RecordingCommands recorded;
    const auto commands = recorded.commands();
    const char* refused[] = {
        "Set_App_Title",
        "SET_APP_ICON",
        "set_app_title ",
        " set_app_icon",
        "set-app-title",
        "set-app-icon",
        "set_app_titlE",
        "set_app_ticon",
        "set_app_icom",
        "set_app_tit",
        "set_app_icon_",

        "",
        "plugin:dialog|message",
    };
    for (const char* name : refused) {
        PendingCall pending(name, nlohmann::json::object());
        EXPECT_FALSE(dispatch_command(std::move(pending.call), commands, test_runtime())) << name;
        // Left with the caller, which refuses it through the reply channel itself.
        EXPECT_EQ(pending.call.name, name);
        EXPECT_FALSE(pending.call.reply.answered());
    }
    // A 13-byte name is only ever compared with set_app_title, a 12-byte one with
    // set_app_icon; nothing ran for any of the names above.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(recorded.mutex);
    EXPECT_TRUE(recorded.ran.empty());
}

TEST(CommandDispatch, NeverWaitsForTheBody) {
    std::promise<void> release;
    auto gate = release.get_future().share();
    const CommandBody blocking = [gate](PageCommandCall call) {
        gate.wait();
        call.reply.resolve(nullptr);
    };
    PendingCall first("set_app_title", nullptr);
    PendingCall second("set_app_title", nullptr);
    EXPECT_TRUE(dispatch_command(std::move(first.call), {blocking, blocking}, test_runtime()));
    EXPECT_TRUE(dispatch_command(std::move(second.call), {blocking, blocking}, test_runtime()));
    release.set_value();
    EXPECT_EQ(first.answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(second.answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(CommandDispatch, TheProgramsDispatcherRunsItsCommandsOnTheSharedRunTime) {
    PendingCall title("set_app_title", {{"title", nullptr}});
    EXPECT_TRUE(dispatch_command(std::move(title.call)));
    ASSERT_EQ(title.answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    PendingCall other("set_app_name", nullptr);
    EXPECT_FALSE(dispatch_command(std::move(other.call)));
}

}  // namespace
}  // namespace corvela
