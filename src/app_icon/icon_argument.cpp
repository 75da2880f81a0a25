/*
 * Turns the icon command's text into PNG bytes: trims white space, drops an optional data URL
 * prefix, caps the length and then decodes strict base64.
 */
#include "app_icon/icon_argument.h"

#include <string>

#include "app_icon/picture_limits.h"
#include "base/base64_strict.h"
#include "base/utf8.h"

namespace corvela::app_icon {

Result<std::vector<std::uint8_t>> decode_icon_argument(std::string_view text) {
    std::string_view data = utf8::trim_white_space(text);
    if (data.starts_with(DATA_URL_PREFIX)) data.remove_prefix(DATA_URL_PREFIX.size());
    // The cap is checked before decoding, so oversized text never allocates its decoded bytes.
    if (data.size() > MAX_BASE64_LENGTH) return Err(std::string(PICTURE_TOO_LARGE));

    auto decoded = decode_base64_strict(data);
    if (!decoded) return Err("not base64: " + decoded.error());
    return std::move(decoded).value();
}

}  // namespace corvela::app_icon
