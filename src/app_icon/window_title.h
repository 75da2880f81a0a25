#pragma once
// Cleaning a window title that a page asked for, or that was stored on disk.

#include <cstddef>
#include <optional>
#include <string>

namespace corvela::app_icon {

inline constexpr std::size_t MAX_TITLE_CODE_POINTS = 60;

// The clean form of a title, or none when nothing is left. Control characters (U+0000 to
// U+001F and U+007F to U+009F) are dropped; the first MAX_TITLE_CODE_POINTS code points that
// remain are kept and the rest is not looked at; then White_Space is trimmed from both ends.
// The limit is applied before the trim, so leading blanks use up places.
std::optional<std::string> sanitize_window_title(const std::optional<std::string>& title);

}  // namespace corvela::app_icon
