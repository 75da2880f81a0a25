/*
 * Converts between the program's UTF-8 and the UTF-16 of the Windows API. Each direction asks once
 * for the output size, then converts into a buffer of exactly that size. from_wide replaces
 * unpaired surrogates, while from_wide_strict fails on them, through the flags passed to convert.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace corvela {
namespace {

std::optional<std::string> convert(std::wstring_view utf16, DWORD flags) {
    // Empty input returns early because the size query would return 0 for it, which would read as
    // a failure.
    if (utf16.empty()) return std::string();
    const int length = static_cast<int>(utf16.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, flags, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    // With WC_ERR_INVALID_CHARS, an unpaired surrogate makes the size query fail and the result is
    // none.
    if (bytes <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, flags, utf16.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    // A failed conversion also yields an empty string, so callers cannot tell it from empty input.
    if (units <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), units);
    return out;
}

std::string from_wide(std::wstring_view utf16) {
    return convert(utf16, 0).value_or(std::string());
}

std::optional<std::string> from_wide_strict(std::wstring_view utf16) {
    return convert(utf16, WC_ERR_INVALID_CHARS);
}

}  // namespace corvela
