#pragma once
// The page-integration script: it tells the service's pages that they run in the desktop
// program (and in which edition), marks the root element, turns overscroll off, keeps the
// browser's context menu to text fields and, in the institute edition, gives the
// service's own pages the branding object.

#include <string>
#include <string_view>

#include "base/semver.h"

namespace corvela {

// The stored text, with its two placeholders "__INSTITUTE__" and "__VERSION__".
const std::string& startup_script();

// Replaces every occurrence of `pattern`, scanning left to right without overlaps.
std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement);

// `text` as a compact JSON string literal: double quotes, JSON escapes.
std::string json_string_literal(std::string_view text);

// The script with its placeholders filled: the edition flag and the version text.
std::string filled_startup_script(bool institute, const SemVer& version);

}  // namespace corvela
