/*
 * Both the per-request decision and the start-up grant go by the service hosts from the link
 * policy. The decision checks the scheme and host of the page the web view shows. The grant writes
 * an allow entry for each host's https origin, for both microphone and camera.
 */
#include "main/media_permissions.h"

#include "main/link_policy.h"

namespace corvela {

bool is_trusted_media_page(const Result<Url>& page) {
    // A parse error, a non-https scheme or an address without a host each return here, before the
    // host lookup, so plain http on a service host still gets Default.
    if (!page || page->scheme() != "https" || !page->has_host()) return false;
    return is_service_host(page->hostname());
}

PermissionAnswer decide_permission_request(PermissionKind kind, const Result<Url>& page) {
    const bool media = kind == PermissionKind::Microphone || kind == PermissionKind::Camera;
    return media && is_trusted_media_page(page) ? PermissionAnswer::Allow
                                                : PermissionAnswer::Default;
}

PermissionAnswer decide_permission_request(const std::shared_ptr<WebView>& webview,
                                           PermissionKind kind) {
    return decide_permission_request(kind, webview->current_url());
}

std::vector<std::string> granted_media_origins() {
    std::vector<std::string> origins;
    for (const std::string_view host : SERVICE_HOSTS) {
        origins.push_back("https://" + std::string(host));
    }
    return origins;
}

void grant_media_permissions(WebView& webview) {
    for (const std::string& origin : granted_media_origins()) {
        for (const PermissionKind kind : {PermissionKind::Microphone, PermissionKind::Camera}) {
            (void)webview.set_permission_state(origin, kind, PermissionAnswer::Allow);
        }
    }
}

}  // namespace corvela
