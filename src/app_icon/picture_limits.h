#pragma once
// Limits on the pictures that the site may make the program's icon.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvela::app_icon {

inline constexpr std::size_t MAX_PICTURE_BYTES = 1'048'576;  // largest accepted PNG file
inline constexpr std::uint32_t MIN_ICON_SIDE = 16;
inline constexpr std::uint32_t MAX_ICON_SIDE = 1024;

// Said both for base64 text that is too long and for a decoded picture that is too large.
inline constexpr std::string_view PICTURE_TOO_LARGE = "picture is over 1 MB";

}  // namespace corvela::app_icon
