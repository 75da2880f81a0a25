/*
 * Two checks the navigation handler uses so that it sees only main-frame navigations: one reads
 * the final address from a main-resource response decision, the other sorts failed loads.
 */
#include "shell/gtk/main_frame_navigation.h"

namespace corvela::gtk {

std::optional<std::string> main_frame_response_address(WebKitPolicyDecision* decision,
                                                       WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return std::nullopt;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        return std::nullopt;
    }
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (uri == nullptr) return std::nullopt;
    return std::string(uri);
}

bool is_unshowable_load(const GError* error) {
    if (error == nullptr) return false;
    // A load stopped by a policy change or cancelled by a newer navigation does not count; any
    // other error does, a rule-list block included.
    return !g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
           !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

}  // namespace corvela::gtk
