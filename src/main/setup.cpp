#include "main/setup.h"

#include <iostream>
#include <thread>

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "config/app_context.h"
#include "main/link_policy.h"
#include "main/reveal.h"
#include "main/startup_script.h"
#include "shell/async_runtime.h"

namespace corvela {

namespace {

constexpr Color kWhite{255, 255, 255, 255};

// A thread that cannot be started stops the program, as any other start-up failure.
void spawn_or_stop(const SetupParts& parts, std::function<void()> body) {
    auto started = parts.spawn_thread(std::move(body));
    if (!started) {
        std::cerr << "failed to spawn thread: " << started.error() << std::endl;
        end_process(101);
    }
}

}  // namespace

Status spawn_detached_thread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& error) {
        return Err(error.code().message() + " (os error " + std::to_string(error.code().value()) +
                   ")");
    }
    return {};
}

std::optional<std::string> read_file_to_text(const std::filesystem::path& path) {
    // Read on the event-loop thread at start: an outsized file must not hold the start up,
    // so only its start is read, which is all a title shows anyway.
    auto prefix = read_file_prefix(path, kMaxStoredTextBytes);
    if (!prefix) return std::nullopt;
    std::string text(prefix->bytes.begin(), prefix->bytes.end());
    // The limit may fall inside a character: that character goes, the text stays.
    if (!prefix->complete) text.resize(utf8::drop_cut_character(text).size());
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

Status setup_main_window(SharedFlag in_test, const ShellHandle& shell, const SetupParts& parts) {
    const AppSettings& settings = shell->settings();
    if (settings.app.windows.empty()) {
        std::cerr << "index out of bounds: the len is 0 but the index is 0" << std::endl;
        end_process(101);
    }
    const WindowSettings entry = settings.app.windows.front();
    const bool reveal_maximized = entry.maximized;
    const bool institute = is_institute_edition(settings);

    auto builder = shell->window_builder(entry);
    if (!builder) return Err(builder.error());
    builder->visible(false)
        .background_color(kWhite)
        .on_page_load([reveal_maximized](const std::shared_ptr<WebView>& webview, const Url& url,
                                         LoadStage stage) {
            handle_page_load(reveal_maximized, webview, url, stage);
        })
        .initialization_script(filled_startup_script(institute, shell->package_identity().version),
                               /*main_frame_only=*/true)
        .main_frame_hosts({ON_SITE_LINK_HOSTS.begin(), ON_SITE_LINK_HOSTS.end()})
        .on_navigation(parts.guard_navigation)
        .on_new_window(parts.guard_new_window)
        .on_permission_request(parts.decide_permission_request);

    auto main = shell->build_window(std::move(*builder));
    if (!main) return Err(main.error());

    // Requests from the loop thread run at once, so the grant is in place before going on.
    (void)shell->post_to_event_loop(
        [webview = main->webview, grant = parts.grant_media_permissions] {
            if (webview && grant) grant(*webview);
        });

    spawn_or_stop(parts, [body = parts.reveal_fallback_thread, window = *main, reveal_maximized] {
        body(window, reveal_maximized);
    });
    spawn_or_stop(
        parts, [body = parts.update_prompt_thread, shell, flag = in_test] { body(shell, flag); });
    if (institute) {
        spawn_or_stop(parts, [body = parts.restore_app_icon_at_start, shell] { body(shell); });

        if (auto path = parts.title_file_path(shell)) {
            auto title = parts.sanitize_window_title(read_file_to_text(*path));
            if (title) parts.set_main_window_title(shell, *title);
        }
    }
    spawn_or_stop(parts, [body = parts.watch_test_section, window = *main,
                          flag = std::move(in_test)] { body(window, flag); });
    return {};
}

}  // namespace corvela
