#include "app_icon/icon_reset.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app_icon/branding_files.h"
#include "app_icon/main_window.h"
#include "app_icon/picture_limits.h"
#include "app_icon/png_icon.h"
#include "base/atomic_file.h"
#include "base/utf8.h"

namespace corvela::app_icon {
namespace {

// The recorded choice, trimmed; none when the file is missing, unreadable or oversized. Bytes
// that are not UTF-8 never trim to one of the two words, so they need no check of their own.
std::optional<std::string> read_choice(const std::filesystem::path& folder) {
    auto bytes = read_file_bytes(folder / ICON_CHOICE_FILE, MAX_CHOICE_FILE_BYTES);
    if (!bytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    return std::string(utf8::trim_white_space(text));
}

Status reapply_choice(const Shell& shell, const IconServices& services) {
    auto folder = icon_dir(shell);
    if (!folder) return {};  // nothing to re-apply from, and nothing to report
    const auto choice = read_choice(*folder);
    if (!choice) return {};
    if (*choice == CHOICE_DEFAULT) return reset_to_default_icon(shell, false, services);
    if (*choice == CHOICE_LOGO) {
        const std::filesystem::path picture = *folder / ICON_PICTURE_FILE;
        auto png = read_file_bytes(picture, MAX_PICTURE_BYTES);
        if (!png) {
            // The read stops at the size limit; a picture past it is refused as too large,
            // as the same bytes from the page would be.
            std::error_code size_error;
            const auto size = std::filesystem::file_size(picture, size_error);
            if (!size_error && size > MAX_PICTURE_BYTES) return Err(std::string(PICTURE_TOO_LARGE));
            return Err(png.error());
        }
        return apply_png_icon(shell, *png, false, services);
    }
    return {};
}

}  // namespace

Status reset_to_default_icon(const Shell& shell, bool save, const IconServices& services) {
    if (const auto& icon = shell.default_window_icon()) {
        if (auto main = main_webview_window(shell)) (void)main->window->set_icon(*icon);
    }
    services.refresh_shortcuts(shortcut_display_name(shell), std::nullopt);

    auto folder = icon_dir(shell);
    if (!folder) return Err(folder.error());
    if (save) {
        if (auto written = write_file_atomically(*folder / ICON_CHOICE_FILE, CHOICE_DEFAULT);
            !written) {
            return written;
        }
        std::error_code ignored;
        std::filesystem::remove(*folder / ICON_PICTURE_FILE, ignored);
    }
    remove_stale_icon_files(*folder, std::nullopt);
    return {};
}

void restore_app_icon_at_start(const Shell& shell, const IconServices& services) {
    std::lock_guard hold(icon_lock());
    if (auto done = reapply_choice(shell, services); !done) {
        services.report("app icon at start: " + done.error());
    }
}

void restore_app_icon_at_start_entry(ShellHandle shell) {
    if (shell) restore_app_icon_at_start(*shell);
}

}  // namespace corvela::app_icon
