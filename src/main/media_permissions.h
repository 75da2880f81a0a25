#pragma once
// Microphone and camera for the service's own https pages, and nothing else: every other
// request is left to the web engine's own handling.

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/url.h"
#include "shell/webview.h"

namespace corvela {

// True when the page shown is https on one of the service's hosts. A page whose address
// could not be read is not trusted.
bool is_trusted_media_page(const Result<Url>& page);

// The permission-request handler's decision from the kind asked for and the address of the
// page the web view shows (not the origin of the frame that asked): Allow for microphone
// or camera on a trusted page, otherwise Default. Never Deny.
PermissionAnswer decide_permission_request(PermissionKind kind, const Result<Url>& page);

// The permission-request handler: the decision above on the address the web view shows now.
PermissionAnswer decide_permission_request(const std::shared_ptr<WebView>& webview,
                                           PermissionKind kind);

// The origins given microphone and camera in the web view's profile at start:
// "https://" and each of the service's hosts, in table order.
std::vector<std::string> granted_media_origins();

// Records microphone and camera as allowed for the granted origins in the web view's
// profile: the service's host first, microphone before camera. Failures are ignored; the
// permission-request handler still decides each request.
void grant_media_permissions(WebView& webview);

}  // namespace corvela
