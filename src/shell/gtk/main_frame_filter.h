#pragma once
// Puts the main-frame rule list (shell/main_frame_rules.h) into a web view's content
// manager. The engine compiles the list off the loop thread; the web view holds its first
// load until the list is in place, so not even the start page is loaded unguarded.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

namespace corvela::gtk {

// Compiles `rules` into the store in `store_folder` and adds the result to `content`.
// `done` runs on the loop thread once, when the list is in place (true) or could not be
// made (false).
void install_main_frame_filter(WebKitUserContentManager* content,
                               const std::filesystem::path& store_folder, const std::string& rules,
                               std::function<void(bool installed)> done);

// A blocked main-frame load: the rule list stopped it before any request was sent.
bool is_blocked_by_rule_list(const GError* error);

// Turns off the engine's link preconnect, which opens a connection (and a TLS handshake
// naming the host) to a link's host as soon as it is clicked, before any rule is applied.
void disable_link_preconnect(WebKitSettings* settings);

}  // namespace corvela::gtk
