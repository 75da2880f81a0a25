#pragma once
// Where the navigation handler is asked. The handler is about the page of a web view, so it
// must see the main frame's navigations and never an iframe's: a third-party frame (a
// video, a captcha) has to load in place. WebKitGTK asks "decide-policy" about iframe
// navigations too, and its navigation action carries nothing that tells the frames apart.
// Two points of the engine concern the main frame alone, and between them they cover
// every address the main frame is sent to:
// - the response decision for the main frame's main resource, with the final address
//   after any redirects (web addresses);
// - the main frame's failed load, for pages of other sites that the window's rule list
//   stopped before any request (main_frame_filter.h), and for addresses the engine cannot
//   show itself (mail and telephone links, redirects to them, hosts it cannot reach).

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace corvela::gtk {

// The address the main frame is about to show, from a response decision for its main
// resource; none for any other decision.
std::optional<std::string> main_frame_response_address(WebKitPolicyDecision* decision,
                                                       WebKitPolicyDecisionType type);

// True for a failed main-frame load that the engine could not show, as opposed to one that
// a policy decision (ours included) or a newer navigation stopped.
bool is_unshowable_load(const GError* error);

}  // namespace corvela::gtk
