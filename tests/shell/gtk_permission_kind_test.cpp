// Which engine permission requests count as camera or microphone requests.

#include "shell/gtk/permission_kind.h"

#include <gtest/gtest.h>

namespace corvela::gtk {
namespace {

// One named row holding the engine's request flags and the kind expected for them.
struct Case {
    const char* name;
    PermissionRequestFlags request;
    PermissionKind kind;
};

TEST(GtkPermissionKind, OnlyDeviceCaptureIsCameraOrMicrophone) {
    // Display wins over video and audio, and video wins over audio when both are asked; without
    // user_media, any flags give Other.
    const Case cases[] = {
        {"audio", {.user_media = true, .audio = true}, PermissionKind::Microphone},
        {"video", {.user_media = true, .video = true}, PermissionKind::Camera},
        {"audio and video",
         {.user_media = true, .video = true, .audio = true},
         PermissionKind::Camera},
        {"display", {.user_media = true, .display = true}, PermissionKind::Other},
        {"display with video",
         {.user_media = true, .display = true, .video = true},
         PermissionKind::Other},
        {"display with audio",
         {.user_media = true, .display = true, .audio = true},
         PermissionKind::Other},
        {"display with both",
         {.user_media = true, .display = true, .video = true, .audio = true},
         PermissionKind::Other},
        {"user media asking for nothing", {.user_media = true}, PermissionKind::Other},
        {"not user media", {}, PermissionKind::Other},
        {"not user media, stray flags", {.video = true, .audio = true}, PermissionKind::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permission_kind(c.request), c.kind) << c.name;
    }
}

// Names match exactly and case-sensitively, so "Camera" with a capital, the empty string and null
// all give no kind.
TEST(GtkPermissionKind, StateQueriesNameOnlyTheTwoDevices) {
    EXPECT_EQ(permission_kind("microphone"), PermissionKind::Microphone);
    EXPECT_EQ(permission_kind("camera"), PermissionKind::Camera);
    const char* others[] = {"display-capture", "geolocation", "Camera", "", nullptr};
    for (const char* name : others) {
        EXPECT_EQ(permission_kind(name), std::nullopt) << (name ? name : "null");
    }
}

}  // namespace
}  // namespace corvela::gtk
