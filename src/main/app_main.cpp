/*
 * Registers the program's components, command dispatcher, setup step and window-event handler on
 * an ApplicationBuilder, then creates the application context, builds the application and runs its
 * event loop. The setup step receives in_test, and the close guard holds in_test and
 * close_prompt_open. Any failure before the event loop goes to fail_start.
 */
#include "main/app_main.h"

#include <iostream>

#include "config/app_context.h"
#include "main/close_guard.h"
#include "main/command_dispatch.h"
#include "main/program_parts.h"
#include "main/setup.h"
#include "main/shared_flag.h"
#include "platform/default_icon.h"
#include "shell/application.h"
#include "shell/dialog_component.h"
#include "shell/shell.h"

namespace corvela {

namespace {

[[noreturn]] void fail_start(const std::string& report) {
    std::cerr << report << std::endl;
    end_process(101);
}

}  // namespace

void app_main(const EditionDeclaration& edition) {
    SharedFlag in_test = make_shared_flag();
    SharedFlag close_prompt_open = make_shared_flag();

    ApplicationBuilder builder;
    builder.add_component(make_update_component())
        .add_component(std::make_shared<DialogComponent>())
        .set_command_dispatcher(
            [](PageCommandCall&& call) { return dispatch_command(std::move(call)); })
        .set_setup([in_test = in_test](const ShellHandle& shell) mutable {
            // The setup captures its copy of in_test before the window-event handler's capture
            // moves from it. Since C++17, each call's object expression is sequenced before its
            // arguments, so set_setup's arguments are evaluated first.
            return setup_main_window(std::move(in_test), shell, program_setup_parts());
        })
        .add_window_event_handler(
            [guard = CloseGuard{std::move(in_test), std::move(close_prompt_open)}](
                const std::shared_ptr<Window>& window, WindowEvent& event) {
                // Only close requests reach the guard, and a window whose shell is gone is not
                // asked about.
                if (event.kind() != WindowEventKind::CloseRequested) return;
                if (auto shell = window->shell()) {
                    confirm_close_during_test(guard, shell->dialog_service(), window, event);
                }
            });

    // The icon loader yields an empty optional when no default icon loads, so a missing icon does
    // not stop start-up.
    auto context = context_creation_thread(built_in_page_table(), edition, [] {
        auto icon = load_default_window_icon();
        return icon ? std::optional<IconImage>(std::move(*icon)) : std::nullopt;
    });
    if (!context) {
        // The creation thread could not start, or the built-in data is broken.
        fail_start(context.error().starts_with("unable to create thread")
                       ? context.error()
                       : "failed to create the application context: " + context.error());
    }

    auto application = build_application(std::move(builder), std::move(*context));
    if (!application) fail_start("error while running the desktop app: " + application.error());
    run_event_loop(std::move(*application));
}

}  // namespace corvela
