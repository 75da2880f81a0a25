/*
 * Tests the steps that bring the hidden main window on screen: the immediate show, maximise and
 * focus sequence, the OnceGuard that lets it run a single time across threads, and the page-load
 * hook that triggers it on a finished load. RecordingWindow logs every window call under a mutex,
 * so the order can be checked after calls from several threads. HostedWebView only ties a web view
 * to that window. The page-load test goes through the process-wide guard, so running it after any
 * other reveal through that guard would make it see nothing.
 */
#include "main/reveal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/window.h"

namespace corvela {
namespace {

// Records the window operations in order; any of them can be made to fail.
class RecordingWindow : public Window {
  public:
    const std::string& label() const override { return label_; }
    Status show() override { return record("show"); }
    Status maximize() override { return record("maximize"); }
    Status focus() override { return record("focus"); }
    Status set_title(std::string) override { return record("title"); }
    Status set_icon(IconImage) override { return record("icon"); }
    Status destroy() override { return record("destroy"); }
    std::shared_ptr<WebView> webview() const override { return nullptr; }

    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // When true, every operation returns an error, but only after it has been logged.
    bool fail = false;

  private:
    // The name is appended before the fail check, so a failing step still shows in the log; the
    // mutex lets calls() copy the log while other threads record.
    Status record(const char* what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(what);
        if (fail) return Err("the event loop has ended");
        return {};
    }
    std::string label_ = "main";
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class HostedWebView : public WebView {
  public:
    explicit HostedWebView(std::shared_ptr<Window> window) : window_(std::move(window)) {}
    const std::string& label() const override { return label_; }
    std::shared_ptr<Window> window() const override { return window_; }
    // Never reached here: the reveal path only asks the web view for its window.
    Result<Url> current_url() const override { return Err("unused"); }
    Status set_permission_state(std::string, PermissionKind, PermissionAnswer) override {
        return {};
    }

  private:
    std::string label_ = "main";
    std::shared_ptr<Window> window_;
};

TEST(RevealNow, ShowsMaximisesAndFocusesInOrderEvenWhenAStepFails) {
    auto window = std::make_shared<RecordingWindow>();
    window->fail = true;
    // Every step fails, yet all three are logged in order, so reveal carries on after an error; a
    // null web view shows it needs only the window.
    reveal_main_window_now(MainWindow{window, nullptr}, true);
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "maximize", "focus"}));

    auto plain = std::make_shared<RecordingWindow>();
    // With false, the maximize step is left out and only show and focus run.
    reveal_main_window_now(MainWindow{plain, nullptr}, false);
    EXPECT_EQ(plain->calls(), (std::vector<std::string>{"show", "focus"}));
}

TEST(OnceGuard, RunsOnceForConcurrentCallersWhoAllWaitForIt) {
    OnceGuard guard;
    std::atomic<int> runs{0};
    std::atomic<int> returned_before_done{0};
    std::vector<std::thread> callers;
    // Eight threads race into run_once; the 50 ms sleep in the body keeps it running while the
    // others arrive.
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&] {
            guard.run_once([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++runs;
            });
            // A caller that gets back from run_once while done() is still false would mean it did
            // not wait for the running body; the count must stay 0.
            if (!guard.done()) ++returned_before_done;
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(returned_before_done.load(), 0);
    // Once the guard is spent, a later body is not run.
    guard.run_once([&] { ++runs; });
    EXPECT_EQ(runs.load(), 1);
}

// The process's one guard: this is the only test that reveals through it.
TEST(HandlePageLoad, OnlyTheFirstFinishedLoadReveals) {
    auto window = std::make_shared<RecordingWindow>();
    auto webview = std::make_shared<HostedWebView>(window);
    auto page = Url::parse("https://quorlen.com/login");
    ASSERT_TRUE(page.has_value());

    // A Started stage reaches the handler but must not touch the window.
    handle_page_load(true, webview, *page, LoadStage::Started);
    EXPECT_TRUE(window->calls().empty()) << "a started load never reveals";

    // Through the entry wrapper, a Finished load reveals; with true the sequence includes
    // maximize.
    handle_page_load_entry(true, webview, *page, LoadStage::Finished);
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"show", "maximize", "focus"}));

    // Both the second finished load and the later reveal_main_window_once hit the spent guard, so
    // the log stays at three entries.
    handle_page_load(true, webview, *page, LoadStage::Finished);
    reveal_main_window_once(MainWindow{window, webview}, true);  // the fallback, later
    EXPECT_EQ(window->calls().size(), 3u) << "nothing is shown a second time";
}

}  // namespace
}  // namespace corvela
