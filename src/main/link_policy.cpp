/*
 * Decides for each target URL whether the window keeps a navigation or a new window, or hands the
 * target to the system opener. Both guards use is_external_link, so navigations and popups follow
 * one rule.
 */
#include "main/link_policy.h"

#include <algorithm>

namespace corvela {

bool is_service_host(std::string_view host) {
    return std::find(SERVICE_HOSTS.begin(), SERVICE_HOSTS.end(), host) != SERVICE_HOSTS.end();
}

bool is_external_link(const Url& url) {
    const std::string& scheme = url.scheme();
    if (scheme == "tel" || scheme == "mailto") return true;
    if (scheme != "http" && scheme != "https") return false;
    const std::string host = url.hostname();
    // The comparison is exact, so a host with an extra label in front of a listed host, or one
    // differing only in port, is judged by the host string alone.
    return std::find(ON_SITE_LINK_HOSTS.begin(), ON_SITE_LINK_HOSTS.end(), host) ==
           ON_SITE_LINK_HOSTS.end();
}

bool guard_navigation(const Url& target, const SystemOpener& open_with_system) {
    if (!is_external_link(target)) return true;
    // A handler that cannot be started changes nothing: the page stays where it was.
    (void)open_with_system(target.href());
    return false;
}

NewWindowAnswer guard_new_window(const Url& target, const SystemOpener& open_with_system) {
    if (!is_external_link(target)) return NewWindowAnswer::Allow;
    (void)open_with_system(target.href());
    return NewWindowAnswer::Deny;
}

}  // namespace corvela
