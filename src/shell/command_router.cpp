/*
 * Routes a page's command to its handler after the access check. route rejects a command that the
 * access rules do not grant, then passes it on with the granted rights. Names with the component
 * prefix go to a component with a matching name; all other names go to the command dispatcher. Any
 * command that nothing takes is rejected as "not found".
 */
#include "shell/command_router.h"

#include <utility>

#include "shell/webview.h"

namespace corvela {

CommandRouter::CommandRouter(const AccessControl& access, CommandDispatcher dispatcher,
                             std::vector<std::shared_ptr<Component>> components)
    : access_(access), dispatcher_(std::move(dispatcher)), components_(std::move(components)) {}

void CommandRouter::route(PageCommandCall call, std::string_view window_label,
                          const Url* page) const {
    // A call from no webview is checked with an empty webview label.
    const std::string webview_label = call.webview ? call.webview->label() : std::string();
    auto passed = refuse_ungranted_command(
        access_, AccessRequest{call.name, window_label, webview_label, page});
    if (!passed) {
        call.reply.reject(passed.error());
        return;
    }
    call.grants = std::move(passed->grants);

    // Keep a way to answer: a handler that does not take the call may have moved from it.
    const PageReply reply = call.reply;
    const std::string not_found = "Command " + call.name + " not found";

    std::string_view name = call.name;
    if (is_component_command(name)) {
        // After the prefix comes "component|command"; the split is at the first bar, so the
        // command part may contain more bars.
        name.remove_prefix(kComponentCommandPrefix.size());
        const auto bar = name.find('|');
        if (bar != std::string_view::npos) {
            const std::string_view component_name = name.substr(0, bar);
            const std::string command(name.substr(bar + 1));
            for (const auto& component : components_) {
                // A component that declines the call lets the loop try later components with the
                // same name.
                if (component->name() == component_name &&
                    component->handle_command(command, std::move(call))) {
                    return;
                }
            }
        }
        // A component command without a bar, or one that no component took, is rejected and never
        // reaches the dispatcher.
        reply.reject(not_found);
        return;
    }
    // Without a dispatcher, every command without the component prefix is rejected as not found.
    if (!dispatcher_ || !dispatcher_(std::move(call))) reply.reject(not_found);
}

}  // namespace corvela
