/*
 * Handles the set_app_icon page command. The argument is read and checked on the calling thread,
 * and in the institute edition the work moves to a single-thread worker. The worker takes
 * icon_lock(), then either resets to the default icon (null argument) or decodes and applies the
 * picture, and reports any failure. Only then does it resolve the page's promise with null.
 */
#include "app_icon/icon_command.h"

#include <mutex>
#include <optional>
#include <string>

#include "app_icon/branding_files.h"
#include "app_icon/icon_argument.h"
#include "app_icon/icon_reset.h"
#include "app_icon/png_icon.h"
#include "config/app_settings.h"
#include "shell/shell.h"

namespace corvela::app_icon {
namespace {

Status change_icon(const Shell& shell, const std::optional<std::string>& png,
                   const IconServices& services) {
    // An empty optional means the page sent null; true asks for the choice to be saved.
    if (!png) return reset_to_default_icon(shell, true, services);
    auto picture = decode_icon_argument(*png);
    if (!picture) return Err(picture.error());
    return apply_png_icon(shell, *picture, true, services);
}

}  // namespace

AsyncRuntime& branding_worker() {
    // Leaked on purpose, like the shared run time: work may still run while the process ends.
    static AsyncRuntime* worker = new AsyncRuntime(1);
    return *worker;
}

void set_app_icon(PageCommandCall call, AsyncRuntime& worker, const IconServices& services) {
    auto png = command_text_argument(call, "png");
    if (!png) {
        call.reply.reject(png.error());
        return;
    }
    std::shared_ptr<Shell> shell = call.shell;
    // A missing shell gets the same immediate null answer as the desktop edition.
    if (!shell || !is_institute_edition(shell->settings())) {
        call.reply.resolve(nullptr);
        return;
    }
    // services is captured by copy, so the caller's IconServices need not outlive the queued work.
    worker.spawn([shell = std::move(shell), png = std::move(*png), reply = std::move(call.reply),
                  services]() mutable {
        {
            std::lock_guard hold(icon_lock());
            if (auto changed = change_icon(*shell, png, services); !changed) {
                services.report("app icon: " + changed.error());
            }
            // Frees the argument's text inside the locked block, before the reply, rather than
            // when the task ends.
            png.reset();
        }
        reply.resolve(nullptr);
    });
}

void set_app_icon(PageCommandCall call) {
    set_app_icon(std::move(call), branding_worker(), system_icon_services());
}

}  // namespace corvela::app_icon
