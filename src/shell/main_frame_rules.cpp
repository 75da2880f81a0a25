#include "shell/main_frame_rules.h"

#include <nlohmann/json.hpp>

namespace corvela {

namespace {

// The http(s) documents of the top frame; iframes keep loading from anywhere.
nlohmann::json main_frame_documents(std::string url_filter) {
    return {{"url-filter", std::move(url_filter)},
            {"resource-type", {"document"}},
            {"load-context", {"top-frame"}}};
}

std::string escape_for_filter(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // Host names hold letters, digits, '-' and '.'; escape anything the filter syntax
        // could read as an operator.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string main_frame_host_filter(std::string_view host) {
    // The port group must end at the path: "[:/]" after the host would let
    // "http://host:80@elsewhere/" through, whose user info only looks like a host.
    return "^https?://([^/]*@)?" + escape_for_filter(host) + "(:[0-9]+)?/";
}

std::string main_frame_rule_list(std::span<const std::string> allowed_hosts) {
    auto rules = nlohmann::json::array();
    rules.push_back(
        {{"trigger", main_frame_documents("^https?://")}, {"action", {{"type", "block"}}}});
    for (const std::string& host : allowed_hosts) {
        rules.push_back({{"trigger", main_frame_documents(main_frame_host_filter(host))},
                         {"action", {{"type", "ignore-previous-rules"}}}});
    }
    return rules.dump();
}

}  // namespace corvela
