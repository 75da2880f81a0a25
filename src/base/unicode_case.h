#pragma once
// Unicode lower-casing of whole strings, the same on every system (the C library's
// locale-dependent tolower/towlower are neither full nor portable).

#include <string>
#include <string_view>

namespace corvela {

// The full lower-case form of UTF-8 text: one-to-many mappings (U+0130 becomes "i̇") and
// the final-sigma rule included. Each byte of an ill-formed sequence becomes U+FFFD.
std::string to_lower_unicode(std::string_view utf8);

}  // namespace corvela
