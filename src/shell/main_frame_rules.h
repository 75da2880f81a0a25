#pragma once
// The rule list that keeps the main frame on a few hosts. The web engine applies it before
// it sends a request, so a page of any other host never reaches the network from the
// window: its load fails at once and the navigation handler decides what becomes of the
// address. Child frames are not covered: a third-party frame (a video, a captcha) loads in
// place.
//
// The list is in the engine's content-rule format: a first rule blocks every http(s)
// document of the top frame, then one rule per allowed host lifts the block again.

#include <span>
#include <string>
#include <string_view>

namespace corvela {

// The url-filter that matches an http(s) address whose host is exactly `host` (a host as
// the URL parser writes it: lower case, ASCII), with any user info and any port. Matched
// against the serialised address, where user info never holds a '/' and the host always
// ends at ':' (port) or '/' (path).
std::string main_frame_host_filter(std::string_view host);

// The whole rule list, as JSON text, for the given allowed hosts.
std::string main_frame_rule_list(std::span<const std::string> allowed_hosts);

}  // namespace corvela
