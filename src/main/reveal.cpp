/*
 * Reveals the main window at most once, racing two triggers: the page-load handler on a Finished
 * load, and a fallback thread that sleeps kRevealFallbackDelay. Both go through
 * reveal_main_window_once. Its file-local OnceGuard lets whichever arrives first show the window,
 * and the later one does nothing.
 */
#include "main/reveal.h"

#include <thread>

#include "shell/window.h"

namespace corvela {

namespace {

OnceGuard main_window_revealed;

}  // namespace

void OnceGuard::run_once(const std::function<void()>& routine) {
    // The atomic read skips call_once's synchronisation once done_ is set. Because done_ is set
    // inside the routine, a routine that throws leaves both the flag and done_ unset, and a later
    // caller tries again.
    if (done()) return;
    std::call_once(flag_, [&] {
        routine();
        done_.store(true, std::memory_order_release);
    });
}

void reveal_main_window_now(const MainWindow& main, bool maximize) {
    if (!main.window) return;
    // Failures cannot be helped here; each step is tried all the same.
    (void)main.window->show();
    if (maximize) (void)main.window->maximize();
    (void)main.window->focus();
}

void reveal_main_window_once(const MainWindow& window, bool maximize) {
    main_window_revealed.run_once([&] { reveal_main_window_now(window, maximize); });
}

void handle_page_load(bool maximize, const std::shared_ptr<WebView>& webview, const Url&,
                      LoadStage stage) {
    // Started and other stages are ignored, and a null web view has no window to reveal.
    if (stage != LoadStage::Finished || !webview) return;
    reveal_main_window_once(MainWindow{webview->window(), webview}, maximize);
}

void handle_page_load_entry(bool maximize, const std::shared_ptr<WebView>& webview, const Url& url,
                            LoadStage stage) {
    handle_page_load(maximize, webview, url, stage);
}

void reveal_fallback_thread(MainWindow window, bool maximize) {
    std::this_thread::sleep_for(kRevealFallbackDelay);
    reveal_main_window_once(window, maximize);
}

void reveal_fallback_thread_entry(MainWindow window, bool maximize) {
    reveal_fallback_thread(std::move(window), maximize);
}

}  // namespace corvela
