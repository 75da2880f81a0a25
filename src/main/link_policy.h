#pragma once
// Which addresses the main window keeps: the service's own site and the account sign-in.
// Web links anywhere else, and every mail and telephone link, go to the system's own
// handler and never load in the window.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/url.h"
#include "config/build_settings.h"
#include "shell/webview.h"

namespace corvela {

// The service's host, then its www host. Media permissions use the same table.
inline constexpr std::array<std::string_view, 2> SERVICE_HOSTS = {kServiceHost, kServiceWwwHost};
// On-site for links only; it gets no media permissions.
inline constexpr std::string_view SIGN_IN_HOST = kSignInHost;
// Every host whose web pages stay in the window: the service's hosts and the sign-in host.
// The link test and the window's main-frame rule list are both made from this table.
inline constexpr std::array<std::string_view, 3> ON_SITE_LINK_HOSTS = {
    SERVICE_HOSTS[0], SERVICE_HOSTS[1], SIGN_IN_HOST};

// True when `host` (the parser's normalised host) is one of SERVICE_HOSTS.
bool is_service_host(std::string_view host);

// Hands an address to the system's default handler for its scheme without waiting.
using SystemOpener = std::function<Status(const std::string& address)>;

// True for every tel and mailto address, and for http(s) addresses whose host is none of
// the service's hosts or the sign-in host. Other schemes stay in the web view. Compares
// the parser's normalised host as a whole; port, user info, path, query and fragment play
// no part.
bool is_external_link(const Url& url);

// The navigation handler: an external target is handed to the system and the navigation
// cancelled (false); anything else proceeds (true).
bool guard_navigation(const Url& target, const SystemOpener& open_with_system);

// The new-window handler: an external target is handed to the system and no window opens
// (Deny); anything else opens as the engine's own popup (Allow).
NewWindowAnswer guard_new_window(const Url& target, const SystemOpener& open_with_system);

}  // namespace corvela
