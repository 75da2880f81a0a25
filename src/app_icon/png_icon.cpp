/*
 * Makes the program's icon from PNG bytes. It decodes and checks the picture, then writes an icon
 * file named after its content into the icon folder. On request it also saves the original PNG and
 * the choice marker. It then sets a resampled window icon, refreshes the shortcuts and removes
 * stale icon files. A failed decode, folder lookup, build or write returns its error and skips
 * every later step.
 */
#include "app_icon/png_icon.h"

#include <filesystem>
#include <system_error>

#include "app_icon/branding_files.h"
#include "app_icon/icon_file.h"
#include "app_icon/main_window.h"
#include "app_icon/png_decode.h"
#include "app_icon/resample.h"
#include "base/atomic_file.h"
#include "shell/shell.h"

namespace corvela::app_icon {

Status apply_png_icon(const Shell& shell, std::span<const std::uint8_t> png, bool save,
                      const IconServices& services) {
    auto picture = decode_icon_png(png);
    if (!picture) return Err(picture.error());

    auto folder = icon_dir(shell);
    if (!folder) return Err(folder.error());

    auto icon_file = build_icon_file(*picture);
    if (!icon_file) return Err(icon_file.error());
    const std::filesystem::path icon_path = *folder / icon_file_name(*icon_file);

    // The name is the hash of the content, and files only ever appear whole under their
    // name, so an existing one already holds these bytes.
    std::error_code ignored;
    // If the file cannot be queried, it counts as absent and is written again.
    if (!std::filesystem::is_regular_file(icon_path, ignored)) {
        if (auto written = write_file_atomically(icon_path, *icon_file); !written) return written;
    }
    // Releases the encoded icon bytes early, since only the path is needed from here on.
    icon_file->clear();
    icon_file->shrink_to_fit();

    if (save) {
        if (auto written = write_file_atomically(*folder / ICON_PICTURE_FILE, png); !written) {
            return written;
        }
        if (auto written = write_file_atomically(*folder / ICON_CHOICE_FILE, CHOICE_LOGO);
            !written) {
            return written;
        }
    }

    if (auto main = main_webview_window(shell)) {
        // A failure to set the window icon is ignored, just as a missing main window is.
        RgbaPicture window_picture = resample_rgba(*picture, WINDOW_ICON_SIDE);
        (void)main->window->set_icon(
            IconImage{std::move(window_picture.bytes), WINDOW_ICON_SIDE, WINDOW_ICON_SIDE});
    }

    services.refresh_shortcuts(shortcut_display_name(shell), icon_path.string());
    // Runs last, after the new file is on disk and the shortcuts point at it.
    remove_stale_icon_files(*folder, icon_path);
    return {};
}

}  // namespace corvela::app_icon
