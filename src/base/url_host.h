#pragma once
// The host parser of the URL Standard: domains, IPv4 and IPv6 addresses and opaque hosts.
// Internal to src/base; callers use corvela::Url.

#include <optional>
#include <string>
#include <string_view>

namespace corvela::url_host {

// Parses the host text of a URL (still percent-encoded) and returns its serialisation:
// "[v6]" for IPv6, dotted decimal for IPv4, the ASCII domain, or the percent-encoded opaque
// host when `is_opaque` (hosts of non-special URLs). Nothing on failure.
std::optional<std::string> parse(std::string_view input, bool is_opaque);

}  // namespace corvela::url_host
