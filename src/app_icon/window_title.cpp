/*
 * Cleans a title by decoding it code point by code point, dropping C0 and C1 controls, capping the
 * count and trimming White_Space.
 */
#include "app_icon/window_title.h"

#include "base/utf8.h"

namespace corvela::app_icon {

namespace {

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<std::string> sanitize_window_title(const std::optional<std::string>& title) {
    if (!title) return std::nullopt;

    std::string kept;
    std::size_t count = 0;
    // Only kept code points count, so controls use up no places. For example, 70 letters keep the
    // first 60.
    for (std::size_t offset = 0; offset < title->size() && count < MAX_TITLE_CODE_POINTS;) {
        const utf8::CodePoint cp = utf8::decode_at(*title, offset);
        offset += cp.length;
        if (is_control(cp.value)) continue;
        utf8::append(kept, cp.value);
        ++count;
    }

    const std::string_view trimmed = utf8::trim_white_space(kept);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace corvela::app_icon
