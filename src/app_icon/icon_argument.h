#pragma once
// Turning the icon command's text argument into the picture's bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela::app_icon {

inline constexpr std::string_view DATA_URL_PREFIX = "data:image/png;base64,";

// (MAX_PICTURE_BYTES div 3 + 2) * 4: one group of four more than the padded base64 text of a
// picture of exactly MAX_PICTURE_BYTES.
inline constexpr std::size_t MAX_BASE64_LENGTH = 1'398'108;

// Trims White_Space from both ends, drops a leading DATA_URL_PREFIX (exact bytes), refuses
// more than MAX_BASE64_LENGTH remaining bytes with "picture is over 1 MB", and decodes the rest
// as strict base64; a decoding failure gives "not base64: " and the decoder's description.
// Nothing inside the text is skipped, so inner white space fails the decoding.
Result<std::vector<std::uint8_t>> decode_icon_argument(std::string_view text);

}  // namespace corvela::app_icon
