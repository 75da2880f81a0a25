/*
 * Tests the policy that allows microphone and camera requests only on https pages whose host is
 * exactly one of the two service hosts, and gives every other request the engine's default answer.
 * The first test calls the pure decision with a kind and a page result. The second calls the
 * overload that takes a web view, which reads the view's current address for each request. The
 * third checks that pre-granting covers both kinds on both service origins in a fixed order, even
 * when the fake reports failures.
 */
#include "main/media_permissions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "config/build_settings.h"
#include "fake_shell.h"

namespace corvela {
namespace {

using testing::FakeWebView;

// Wraps Url::parse so that an address that does not parse becomes an error Result naming it, and
// lands in the case table as an unreadable page instead of stopping the test.
Result<Url> page(const std::string& address) {
    auto url = Url::parse(address);
    if (!url) return Err("does not parse: " + address);
    return *url;
}

// Copied into std::string so the hosts can be joined to scheme and path with "+".
const std::string kHost(kServiceHost);
const std::string kWww(kServiceWwwHost);

TEST(MediaPermissions, AllowsOnlyMicrophoneAndCameraOnTheServicesHttpsPages) {
    // Each case pairs what the decision sees (a kind and the page result) with the answer it must
    // give.
    struct Case {
        PermissionKind kind;
        Result<Url> page;
        PermissionAnswer answer;
    };
    const auto allow = PermissionAnswer::Allow;
    const auto fallback = PermissionAnswer::Default;
    const auto mic = PermissionKind::Microphone;
    const auto camera = PermissionKind::Camera;
    const auto other = PermissionKind::Other;
    // The allowed rows change scheme case, port, path, query, fragment and userinfo, so only
    // scheme and exact host can matter; the fallback rows try a trailing dot, a subdomain, a
    // suffix trick, other schemes and a failed read.
    const std::vector<Case> cases = {
        {mic, page("https://" + kHost + "/mock/speaking/42"), allow},
        {camera, page("https://" + kHost + "/"), allow},
        {mic, page("https://" + kWww + ":8443/any/path?q#f"), allow},
        {camera, page("HTTPS://" + kWww + "/"), allow},
        {mic, page("https://user:pw@" + kHost + "/"), allow},
        // Not https, not exactly a service host, or no page at all.
        {camera, page("http://" + kHost + "/"), fallback},
        {mic, page("http://" + kWww + "/"), fallback},
        {mic, page("https://" + std::string(kSignInHost) + "/"), fallback},
        {mic, page("https://evil.test/"), fallback},
        {camera, page("https://app." + kHost + "/"), fallback},
        {mic, page("https://" + kHost + "./"), fallback},
        {mic, page("https://" + kHost + ".evil.test/"), fallback},
        {mic, page("wss://" + kHost + "/"), fallback},
        {mic, page("about:blank"), fallback},
        {camera, page("blob:https://" + kHost + "/0000"), fallback},
        {mic, Err("the event loop has ended"), fallback},
        // Anything but microphone and camera is the engine's to decide, never refused.
        {other, page("https://" + kHost + "/"), fallback},
        {other, page("https://evil.test/"), fallback},
    };
    for (const auto& c : cases) {
        // Labels any failure with the page's href, or with the error text when there is no page.
        SCOPED_TRACE(c.page ? c.page->href() : c.page.error());
        EXPECT_EQ(decide_permission_request(c.kind, c.page), c.answer);
    }
}

TEST(MediaPermissions, HandlerDecidesOnThePageTheWebViewShowsNow) {
    // The fake returns the given result from current_url and counts each call in url_reads.
    auto service = std::make_shared<FakeWebView>(page("https://" + kHost + "/mock/speaking/1"));
    EXPECT_EQ(decide_permission_request(service, PermissionKind::Camera), PermissionAnswer::Allow);
    // One decision, one read: the handler fetches the address at request time instead of keeping
    // an earlier one.
    EXPECT_EQ(service->url_reads, 1);

    // A web view whose address cannot be read gives Default, never Allow.
    auto unreadable = std::make_shared<FakeWebView>(Err("gone"));
    EXPECT_EQ(decide_permission_request(unreadable, PermissionKind::Microphone),
              PermissionAnswer::Default);
    // Read for every request, whatever its kind.
    EXPECT_EQ(decide_permission_request(unreadable, PermissionKind::Other),
              PermissionAnswer::Default);
    EXPECT_EQ(unreadable->url_reads, 2);
}

TEST(MediaPermissions, GrantsBothKindsToBothServiceOriginsInOrderDespiteFailures) {
    FakeWebView webview;
    // Failures are switched on so the test shows that grant_media_permissions does not stop at the
    // first failed call: all four entries must still be recorded.
    webview.fail_permission_states = true;
    grant_media_permissions(webview);
    using Grant = std::tuple<std::string, PermissionKind, PermissionAnswer>;
    // Origin is the outer loop and kind the inner one, microphone before camera; origins carry no
    // trailing slash.
    const std::vector<Grant> expected = {
        {"https://" + kHost, PermissionKind::Microphone, PermissionAnswer::Allow},
        {"https://" + kHost, PermissionKind::Camera, PermissionAnswer::Allow},
        {"https://" + kWww, PermissionKind::Microphone, PermissionAnswer::Allow},
        {"https://" + kWww, PermissionKind::Camera, PermissionAnswer::Allow},
    };
    EXPECT_EQ(webview.permission_states, expected);
}

}  // namespace
}  // namespace corvela
