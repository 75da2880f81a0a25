#pragma once
// Showing the main window exactly once per run: at the first finished page load, or
// 5 seconds after setup when no page has finished by then.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "base/url.h"
#include "shell/webview.h"

namespace corvela {

inline constexpr std::chrono::seconds kRevealFallbackDelay{5};

// A one-shot guard: the first caller runs the routine, callers that arrive meanwhile wait
// until it is done, later callers return after one atomic read.
class OnceGuard {
  public:
    void run_once(const std::function<void()>& routine);
    bool done() const { return done_.load(std::memory_order_acquire); }

  private:
    std::atomic<bool> done_{false};
    std::once_flag flag_;
};

// Shows the window, maximises it when `maximize` is set, and focuses it; a failing step
// does not stop the next. Never waits for the event loop.
void reveal_main_window_now(const MainWindow& window, bool maximize);

// reveal_main_window_now under the process's one guard, `main_window_revealed`.
void reveal_main_window_once(const MainWindow& window, bool maximize);

// The main window's page-load handler: reveals at a Finished load.
void handle_page_load(bool maximize, const std::shared_ptr<WebView>& webview, const Url& url,
                      LoadStage stage);
void handle_page_load_entry(bool maximize, const std::shared_ptr<WebView>& webview, const Url& url,
                            LoadStage stage);

// The fallback thread's body: waits, then reveals unless a page load did already.
void reveal_fallback_thread(MainWindow window, bool maximize);
void reveal_fallback_thread_entry(MainWindow window, bool maximize);

}  // namespace corvela
