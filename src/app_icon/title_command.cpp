/*
 * Handles the set_app_title page command. title_file_path finds app-title.txt through icon_dir,
 * and sanitize_window_title cleans the argument before the caption or the file is touched.
 */
#include "app_icon/title_command.h"

#include <system_error>

#include "app_icon/branding_files.h"
#include "app_icon/main_window.h"
#include "app_icon/window_title.h"
#include "base/atomic_file.h"
#include "config/app_settings.h"
#include "shell/shell.h"

namespace corvela::app_icon {

std::optional<std::filesystem::path> title_file_path(const Shell& shell) {
    // When icon_dir gives none, the title has no file, and set_app_title changes only the caption.
    auto folder = icon_dir(shell);
    if (!folder) return std::nullopt;
    return *folder / TITLE_FILE;
}

void set_app_title(PageCommandCall call) {
    auto title = command_text_argument(call, "title");
    if (!title) {
        call.reply.reject(title.error());
        return;
    }
    const std::shared_ptr<Shell> shell = call.shell;
    // Without a shell, or outside the institute edition, the command still answers null and
    // changes nothing.
    if (!shell || !is_institute_edition(shell->settings())) {
        call.reply.resolve(nullptr);
        return;
    }

    const auto path = title_file_path(*shell);
    if (const auto clean = sanitize_window_title(*title)) {
        set_main_window_title(*shell, *clean);
        if (path) (void)write_file_atomically(*path, *clean);
    } else {
        const auto& windows = shell->settings().app.windows;
        // With no configured windows the caption stays as it is, but the stored file is still
        // removed.
        if (!windows.empty()) set_main_window_title(*shell, windows.front().title);
        std::error_code ignored;
        // The error_code form of remove does not throw, so a missing file still ends in resolve.
        if (path) std::filesystem::remove(*path, ignored);
    }
    call.reply.resolve(nullptr);
}

}  // namespace corvela::app_icon
