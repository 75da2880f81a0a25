// The GTK backend in-process on a virtual display (run under xvfb-run), stepping the main
// loop by hand with a deadline so a missing event fails instead of hanging.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "config/app_context.h"
#include "shell/gtk/gtk_dialog_service.h"
#include "shell/gtk/gtk_event_loop.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_webview.h"

namespace corvela::gtk {
namespace {

// Turns the main loop until `done` holds; false when the deadline passed first.
template <class Predicate>
bool step_until(Predicate done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The deadline is fixed once, so the limit bounds the whole wait no matter how many iterations
    // run.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // FALSE makes the iteration non-blocking: it handles only what is already pending, so the
        // deadline is checked again even when no event arrives, and the short sleep keeps the loop
        // from spinning.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs `body` in the page as an async function, started as a user gesture would be; its
// answer as text.
std::string run_in_page(WebKitWebView* view, const std::string& body) {
    // Lives on this stack frame and the callback gets its address, so this function must not
    // return before the callback has run.
    struct Call {
        bool done = false;
        std::string answer;
    } call;
    auto cancel = adopt(g_cancellable_new());
    // The body runs as an async function with no arguments; the callback fills `call` once the
    // engine has a result or an error.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, cancel.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value != nullptr) {
                GCharPtr text(jsc_value_to_string(value));
                call->answer = text.get();
                g_object_unref(value);
            } else {
                // A failed call becomes text starting with "error: ", so a test comparing answers
                // sees a mismatch rather than a crash.
                call->answer = std::string("error: ") + error->message;
                g_error_free(error);
            }
            call->done = true;
        },
        &call);
    // After a timeout the caller gets the text "no answer", which it compares like any other
    // answer.
    if (!step_until([&] { return call.done; })) {
        g_cancellable_cancel(cancel.get());  // the callback still runs, and must find `call`
        step_until([&] { return call.done; });
        return "no answer";
    }
    return call.answer;
}

class GtkBackendTest : public ::testing::Test {
  protected:
    // XDG_DATA_HOME points at a per-process folder before GTK starts, so the data folders the
    // shell creates land there and TearDownTestSuite removes them.
    static void SetUpTestSuite() {
        data_home = "/tmp/corvela-gtk-test-" + std::to_string(::getpid());
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (xvfb-run -a)";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(data_home); }
    static inline std::string data_home;
};

TEST_F(GtkBackendTest, PostsRunInlineOnTheLoopThreadAndQueuedFromOthers) {
    GtkEventLoop loop;
    std::vector<int> order;
    ASSERT_TRUE(loop.post([&] { order.push_back(1); }));
    EXPECT_EQ(order, std::vector<int>{1}) << "ran before post returned";

    // From another thread, post only queues the work and reports true; nothing runs until the main
    // loop is stepped, and queued work then runs in the order it was posted.
    std::thread([&] {
        EXPECT_FALSE(loop.is_loop_thread());
        EXPECT_TRUE(loop.post([&] { order.push_back(2); }));
        EXPECT_TRUE(loop.post([&] { order.push_back(3); }));
    }).join();
    EXPECT_EQ(order.size(), 1u) << "queued work waits for the loop";
    ASSERT_TRUE(step_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // post_and_wait blocks its own thread until the loop runs the work, so it runs on a worker
    // while this thread steps the loop.
    auto answer = std::async(std::launch::async, [&] {
        return loop.post_and_wait<int>([]() -> Result<int> { return 7; });
    });
    ASSERT_TRUE(step_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    auto value = answer.get();
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 7);
}

TEST_F(GtkBackendTest, RequestsAreRefusedOnceTheLoopHasEnded) {
    GtkEventLoop loop;
    bool ran = false;
    // Quitting before running ends the loop, after which post fails from the loop thread and from
    // a worker alike, post_and_wait fails, and no work runs.
    loop.quit();
    loop.run();  // returns at once: the quit came first
    EXPECT_FALSE(loop.post([&] { ran = true; }));
    auto from_worker =
        std::async(std::launch::async, [&] {
            return std::make_pair(loop.post([&] { ran = true; }),
                                  loop.post_and_wait<int>([]() -> Result<int> { return 1; }).ok());
        }).get();
    EXPECT_FALSE(from_worker.first);
    EXPECT_FALSE(from_worker.second);
    EXPECT_FALSE(ran);
}

TEST_F(GtkBackendTest, ADialogThatCannotBeShownAnswersCancel) {
    GtkEventLoop loop;
    loop.quit();
    loop.run();
    // The service is built on a loop that has already ended, so the dialog cannot be shown; the
    // callback still gets false, on a thread other than the test's.
    GtkDialogService dialogs(loop, "Corvela");
    MessageDialog dialog = dialogs.new_message_dialog("Restart now?");
    EXPECT_EQ(dialog.title, "Corvela");
    std::promise<std::pair<bool, std::thread::id>> answered;
    dialogs.show(dialog, [&](bool answer) {
        answered.set_value({answer, std::this_thread::get_id()});
    });
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [value, thread] = answer.get();
    EXPECT_FALSE(value);
    EXPECT_NE(thread, std::this_thread::get_id()) << "answers on a dialog thread";
    // show_and_wait on the same ended loop also answers false.
    EXPECT_FALSE(dialogs.show_and_wait(dialog));
}

TEST_F(GtkBackendTest, BuildsAHiddenWindowWhoseWebViewAnswersFromAnyThread) {
    // The window handler records every event kind and cancels close requests for as long as
    // keep_open holds.
    auto context = build_app_context(built_in_page_table(), desktop_edition());
    ASSERT_TRUE(context.ok()) << context.error();
    std::vector<WindowEventKind> events;
    bool keep_open = true;
    ApplicationBuilder parts;
    parts.add_window_event_handler([&](const std::shared_ptr<Window>&, WindowEvent& event) {
        events.push_back(event.kind());
        if (event.kind() == WindowEventKind::CloseRequested && keep_open) event.cancel_close();
    });
    auto shell = std::make_shared<GtkShell>(std::move(*context), std::move(parts));

    WindowSettings entry;
    entry.label = "main";
    entry.url = WindowUrl::app("index.html");
    std::vector<LoadStage> stages;
    auto builder = shell->window_builder(entry);
    ASSERT_TRUE(builder.ok());
    // The window is built hidden with a white background, and the page-load hook records each load
    // stage for the "main" webview.
    builder->visible(false)
        .background_color(Color{255, 255, 255, 255})
        .on_page_load([&](const std::shared_ptr<WebView>& webview, const Url&, LoadStage stage) {
            EXPECT_EQ(webview->label(), "main");
            stages.push_back(stage);
        });
    auto main = shell->build_window(std::move(*builder));
    ASSERT_TRUE(main.ok()) << main.error();
    // The shell's lookup, the window and the webview all refer to one another.
    EXPECT_EQ(shell->find_webview("main"), main->webview);
    EXPECT_EQ(main->window->webview(), main->webview);
    EXPECT_EQ(main->webview->window(), main->window);
    EXPECT_TRUE(std::filesystem::is_directory(data_home + "/com.quorlen.desktop"));

    ASSERT_TRUE(step_until([&] { return !stages.empty() && stages.back() == LoadStage::Finished; }))
        << "the built-in page loads";
    // Reaches the underlying GtkWindow to check its visibility directly, not through the shell's
    // handle.
    auto* window = std::dynamic_pointer_cast<GtkShellWindow>(main->window)->widget();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window))) << "created hidden";

    // current_url is asked from a worker and answered by the loop, so this thread keeps stepping
    // the loop until the future is ready.
    auto url = std::async(std::launch::async, [&] { return main->webview->current_url(); });
    ASSERT_TRUE(step_until(
        [&] { return url.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    auto address = url.get();
    ASSERT_TRUE(address.ok()) << address.error();
    EXPECT_EQ(address->href(), "corvela-app://localhost/index.html");

    ASSERT_TRUE(main->window->show().ok());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));

    // A close request that a handler cancels keeps the window; destroy raises none.
    gtk_window_close(window);
    ASSERT_TRUE(step_until([&] {
        return std::count(events.begin(), events.end(), WindowEventKind::CloseRequested) == 1;
    }));
    EXPECT_NE(shell->find_webview("main"), nullptr);
    keep_open = false;
    // destroy raises Destroyed but no second close request and unregisters the webview; afterwards
    // both handles only return errors.
    ASSERT_TRUE(main->window->destroy().ok());
    EXPECT_EQ(std::count(events.begin(), events.end(), WindowEventKind::CloseRequested), 1);
    EXPECT_EQ(events.back(), WindowEventKind::Destroyed);
    EXPECT_EQ(shell->find_webview("main"), nullptr);
    EXPECT_FALSE(main->window->show().ok()) << "a handle outlives its window";
    EXPECT_FALSE(main->webview->current_url().ok());
}

// Each page reports through its address, which the test reads as the shell does.
constexpr const char* kFreezeProbePage = R"(<!doctype html>
<script>
  var inTop = Object.isFrozen(Object.prototype);
  var bridge = typeof window.__SHELL_INTERNALS__;
  addEventListener("message", function (event) {
    location.hash = "top=" + inTop + ";frame=" + event.data + ";bridge=" + bridge;
  });
</script>
<iframe src="frame.html"></iframe>
)";
// Runs inside the iframe and posts whether Object.prototype is frozen there, so the top page can
// put both results into its hash.
constexpr const char* kFreezeProbeFrame = R"(<!doctype html>
<script>parent.postMessage(String(Object.isFrozen(Object.prototype)), "*");</script>
)";

// For each freeze setting a fresh shell loads the probe page from a file URL; the hash shows
// whether the prototype is frozen in the top page and in the frame, and that the top page sees the
// bridge object either way.
TEST_F(GtkBackendTest, PrototypeFreezingSettingDecidesWhatPageScriptsSee) {
    const auto pages = std::filesystem::path(data_home) / "freeze-probe";
    std::filesystem::create_directories(pages);
    std::ofstream(pages / "page.html") << kFreezeProbePage;
    std::ofstream(pages / "frame.html") << kFreezeProbeFrame;
    auto page = Url::parse("file://" + (pages / "page.html").string());
    ASSERT_TRUE(page.has_value());

    struct Case {
        bool freeze;
        const char* seen;
    };
    for (const Case& c : {Case{true, "#top=true;frame=true;bridge=object"},
                          Case{false, "#top=false;frame=false;bridge=object"}}) {
        SCOPED_TRACE(c.freeze ? "freezing on" : "freezing off");
        auto context = build_app_context(built_in_page_table(), desktop_edition());
        ASSERT_TRUE(context.ok()) << context.error();
        // This setting is the only thing that differs between the two cases.
        context->settings.app.security.freeze_prototype = c.freeze;
        auto shell = std::make_shared<GtkShell>(std::move(*context), ApplicationBuilder{});
        WindowSettings entry;
        entry.label = "main";
        entry.url = WindowUrl::custom(*page);
        auto builder = shell->window_builder(entry);
        ASSERT_TRUE(builder.ok());
        builder->visible(false);
        auto main = shell->build_window(std::move(*builder));
        ASSERT_TRUE(main.ok()) << main.error();

        std::string seen;
        // An empty hash, or a failed current_url, means the page has not reported yet.
        EXPECT_TRUE(step_until([&] {
            auto url = main->webview->current_url();
            seen = url.ok() ? url->hash() : "";
            return !seen.empty();
        })) << "the page reports";
        EXPECT_EQ(seen, c.seen);
        // Each case destroys its window before the next one builds another window labelled "main".
        ASSERT_TRUE(main->window->destroy().ok());
    }
}

TEST_F(GtkBackendTest, ScreenCaptureNeverReachesTheHandlerAsCameraOrMicrophone) {
    auto context = build_app_context(built_in_page_table(), desktop_edition());
    ASSERT_TRUE(context.ok()) << context.error();
    auto shell = std::make_shared<GtkShell>(std::move(*context), ApplicationBuilder{});
    WindowSettings entry;
    entry.label = "main";
    entry.url = WindowUrl::app("index.html");
    bool loaded = false;
    std::vector<PermissionKind> asked;
    auto builder = shell->window_builder(entry);
    ASSERT_TRUE(builder.ok());
    // Grants the camera and the microphone, as the program does on the service's pages.
    builder->visible(false)
        .on_page_load([&](const std::shared_ptr<WebView>&, const Url&, LoadStage stage) {
            if (stage == LoadStage::Finished) loaded = true;
        })
        .on_permission_request([&](const std::shared_ptr<WebView>&, PermissionKind kind) {
            asked.push_back(kind);
            return kind == PermissionKind::Other ? PermissionAnswer::Default
                                                 : PermissionAnswer::Allow;
        });
    auto main = shell->build_window(std::move(*builder));
    ASSERT_TRUE(main.ok()) << main.error();
    auto* window = std::dynamic_pointer_cast<GtkShellWindow>(main->window)->widget();
    // The webview is the window's only child.
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
    // The engine's stand-in devices: a camera, a microphone, a screen and a window.
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    ASSERT_TRUE(step_until([&] { return loaded; }));
    // The engine holds capture back until the page is shown and has the focus.
    ASSERT_TRUE(main->window->show().ok());
    // Polled until the page reports that it is visible and focused, since showing the window takes
    // effect through the loop.
    ASSERT_TRUE(step_until([&] {
        return run_in_page(view, "return document.visibilityState + ' ' + document.hasFocus();") ==
               "visible true";
    }));

    struct Case {
        const char* call;
        PermissionKind kind;
        const char* answer;
    };
    // Screen capture, with or without audio, must reach the handler as Other and be refused, while
    // plain camera and microphone requests arrive as Camera and Microphone and are granted.
    const Case cases[] = {
        {"getDisplayMedia({video: true})", PermissionKind::Other, "NotAllowedError"},
        {"getDisplayMedia({video: true, audio: true})", PermissionKind::Other, "NotAllowedError"},
        {"getUserMedia({video: true})", PermissionKind::Camera, "granted"},
        {"getUserMedia({audio: true})", PermissionKind::Microphone, "granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Cleared for each case so that only the requests raised by this call are checked.
        asked.clear();
        // A granted stream has its tracks stopped and becomes "granted", and a refusal becomes the
        // error's name.
        const std::string answer =
            run_in_page(view, std::string("return await navigator.mediaDevices.") + c.call +
                                  ".then(function (stream) {"
                                  "  stream.getTracks().forEach(function (t) { t.stop(); });"
                                  "  return 'granted';"
                                  "}, function (error) { return error.name; });");
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(asked, std::vector<PermissionKind>{c.kind});
    }
    // Destroys the window once every case has been checked.
    ASSERT_TRUE(main->window->destroy().ok());
}

}  // namespace
}  // namespace corvela::gtk
