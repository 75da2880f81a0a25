/*
 * Fills a SetupParts with the program's real handlers and thread bodies, which setup_main_window
 * then wires into the window and starts. The navigation and new-window guards are bound to
 * open_with_system here, so the link-policy functions receive the system opener as their second
 * argument. The test-section watcher gets a TestSectionWatch that reads the web view's address and
 * sleeps the calling thread. The icon and title lambdas dereference the shell handle before
 * calling into app_icon, so they need a non-null handle.
 */
#include "main/program_parts.h"

#include <thread>

#include "app_icon/icon_reset.h"
#include "app_icon/main_window.h"
#include "app_icon/title_command.h"
#include "app_icon/window_title.h"
#include "main/link_policy.h"
#include "main/media_permissions.h"
#include "main/reveal.h"
#include "main/test_section.h"
#include "main/update_prompt.h"
#include "main/update_service.h"
#include "platform/system_opener.h"

namespace corvela {

std::shared_ptr<Component> make_update_component() {
    return std::make_shared<UpdateComponent>();
}

SetupParts program_setup_parts() {
    SetupParts parts;
    parts.guard_navigation = [](const Url& target) {
        return guard_navigation(target, open_with_system);
    };
    parts.guard_new_window = [](const Url& target) {
        return guard_new_window(target, open_with_system);
    };
    parts.decide_permission_request = [](const std::shared_ptr<WebView>& webview,
                                         PermissionKind kind) {
        return decide_permission_request(webview, kind);
    };
    parts.grant_media_permissions = [](WebView& webview) { grant_media_permissions(webview); };
    parts.reveal_fallback_thread = reveal_fallback_thread_entry;
    // The address reader copies main.webview. Since watch_test_section never returns, that copy is
    // held for the rest of the run.
    parts.watch_test_section = [](MainWindow main, SharedFlag in_test) {
        TestSectionWatch watch{
            [webview = main.webview] { return webview->current_url(); },
            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
        watch_test_section(std::move(watch), std::move(in_test));
    };
    parts.sanitize_window_title = app_icon::sanitize_window_title;
    parts.spawn_thread = spawn_detached_thread;

    parts.update_prompt_thread = update_prompt_thread_entry;
    parts.restore_app_icon_at_start = app_icon::restore_app_icon_at_start_entry;
    // Like set_main_window_title below, this adapts app_icon's reference parameter to the
    // ShellHandle signature that SetupParts declares.
    parts.title_file_path = [](const ShellHandle& shell) {
        return app_icon::title_file_path(*shell);
    };
    parts.set_main_window_title = [](const ShellHandle& shell, const std::string& title) {
        app_icon::set_main_window_title(*shell, title);
    };
    return parts;
}

}  // namespace corvela
