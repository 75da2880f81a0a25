#include "main/close_guard.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_shell.h"

namespace corvela {
namespace {

using testing::FakeDialogService;
using testing::FakeWindow;

class CloseGuardTest : public ::testing::Test {
  protected:
    // Raises one event of `kind` on the window; true when the close was cancelled.
    bool raise(WindowEventKind kind) {
        WindowEvent event(kind);
        confirm_close_during_test(guard, dialogs, window, event);
        return event.close_cancelled();
    }
    bool request_close() { return raise(WindowEventKind::CloseRequested); }

    CloseGuard guard{make_shared_flag(), make_shared_flag()};
    FakeDialogService dialogs;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
};

TEST_F(CloseGuardTest, OutsideATestTheWindowClosesAtOnce) {
    EXPECT_FALSE(request_close());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(guard.close_prompt_open->load());
}

TEST_F(CloseGuardTest, OtherEventsChangeNothingInOrOutOfATest) {
    for (bool in_test : {false, true}) {
        guard.in_test->store(in_test);
        for (auto kind :
             {WindowEventKind::Destroyed, WindowEventKind::Resized, WindowEventKind::Moved,
              WindowEventKind::Focused, WindowEventKind::Unfocused}) {
            EXPECT_FALSE(raise(kind));
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(guard.close_prompt_open->load());
}

TEST_F(CloseGuardTest, DuringATestAsksOnceWithTheCloseQuestion) {
    guard.in_test->store(true);
    EXPECT_TRUE(request_close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const MessageDialog& dialog = dialogs.shown[0].dialog;
    EXPECT_EQ(dialog.title, "Close Corvela?");
    EXPECT_EQ(dialog.message,
              "A test is open. Your answers so far are saved. Close the app anyway?");
    EXPECT_EQ(dialog.ok_label, "Close");
    EXPECT_EQ(dialog.cancel_label, "Stay");
    EXPECT_EQ(dialog.kind, DialogKind::Info);
    EXPECT_TRUE(guard.close_prompt_open->load());

    // Further requests while the question is open are held without a second dialog.
    EXPECT_TRUE(request_close());
    EXPECT_TRUE(request_close());
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(window->destroy_calls, 0);
}

TEST_F(CloseGuardTest, StayKeepsTheWindowAndTheNextRequestAsksAgain) {
    guard.in_test->store(true);
    ASSERT_TRUE(request_close());
    dialogs.shown[0].on_answer(false);
    EXPECT_FALSE(guard.close_prompt_open->load());
    EXPECT_EQ(window->destroy_calls, 0);

    EXPECT_TRUE(request_close());
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(CloseGuardTest, CloseClearsTheFlagFirstThenDestroysEvenIfTheTestEnded) {
    guard.in_test->store(true);
    ASSERT_TRUE(request_close());
    guard.in_test->store(false);
    bool flag_cleared_before_destroy = false;
    window->on_destroy = [&] { flag_cleared_before_destroy = !guard.close_prompt_open->load(); };
    dialogs.shown[0].on_answer(true);
    EXPECT_EQ(window->destroy_calls, 1);
    EXPECT_TRUE(flag_cleared_before_destroy);
}

TEST_F(CloseGuardTest, CloseAfterTheWindowIsGoneIsHarmless) {
    guard.in_test->store(true);
    ASSERT_TRUE(request_close());
    window->gone = true;
    dialogs.shown[0].on_answer(true);
    EXPECT_EQ(window->destroy_calls, 1);
    EXPECT_FALSE(guard.close_prompt_open->load());
}

TEST_F(CloseGuardTest, WhenTheTestEndsWhileAskingTheWindowClosesAtOnce) {
    guard.in_test->store(true);
    ASSERT_TRUE(request_close());
    guard.in_test->store(false);
    EXPECT_FALSE(request_close());
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

}  // namespace
}  // namespace corvela
