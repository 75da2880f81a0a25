#pragma once
// UTF-8 text of the program <-> UTF-16 text of the Windows API.

#include <optional>
#include <string>
#include <string_view>

namespace corvela {

// UTF-16 of UTF-8 text; ill-formed bytes become U+FFFD.
std::wstring to_wide(std::string_view utf8);
// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view utf16);
// UTF-8 of UTF-16 text, or none when it holds an unpaired surrogate.
std::optional<std::string> from_wide_strict(std::wstring_view utf16);

}  // namespace corvela
