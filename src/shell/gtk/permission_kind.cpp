/*
 * Maps engine permission requests and permission-state query names onto PermissionKind; the flags
 * struct lets the mapping be decided apart from the engine objects.
 */
#include "shell/gtk/permission_kind.h"

#include <string_view>

namespace corvela::gtk {

PermissionKind permission_kind(const PermissionRequestFlags& request) {
    if (!request.user_media || request.display) return PermissionKind::Other;
    // A request for both video and audio is Camera, because video is checked first.
    if (request.video) return PermissionKind::Camera;
    if (request.audio) return PermissionKind::Microphone;
    return PermissionKind::Other;
}

PermissionRequestFlags permission_request_flags(WebKitPermissionRequest* request) {
    // Any request that is not a capture request yields all-false flags, which permission_kind
    // turns into Other.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return {};
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    return PermissionRequestFlags{
        .user_media = true,
        .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
        .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
    };
}

std::optional<PermissionKind> permission_kind(const char* name) {
    if (name == nullptr) return std::nullopt;
    // Matching is exact and case-sensitive, so "Camera" gives none.
    std::string_view text(name);
    if (text == "microphone") return PermissionKind::Microphone;
    if (text == "camera") return PermissionKind::Camera;
    return std::nullopt;
}

}  // namespace corvela::gtk
