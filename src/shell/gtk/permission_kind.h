#pragma once
// The kind of an engine permission request, as the permission handler tells kinds apart.

#include <webkit2/webkit2.h>

#include <optional>

#include "shell/webview.h"

namespace corvela::gtk {

// What the engine says about one permission request.
struct PermissionRequestFlags {
    bool user_media = false;  // a capture request: camera, microphone or the screen
    bool display = false;     // capture of the screen or a window
    bool video = false;
    bool audio = false;
};

// Camera and microphone only; screen capture is never either, whatever else it asks for,
// so it never gets the camera's or the microphone's grant.
PermissionKind permission_kind(const PermissionRequestFlags& request);

PermissionRequestFlags permission_request_flags(WebKitPermissionRequest* request);

inline PermissionKind permission_kind(WebKitPermissionRequest* request) {
    return permission_kind(permission_request_flags(request));
}

// The kind a permission-state query names ("microphone", "camera"); none for the rest.
std::optional<PermissionKind> permission_kind(const char* name);

}  // namespace corvela::gtk
