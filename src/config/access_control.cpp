/*
 * Decides whether a page command may run, checked against the grant table built at start.
 * refuse_ungranted_command sorts the caller into local or remote. AccessCheck::resolve then reads
 * the table under AccessControl's lock: a matching deny entry ends the lookup, otherwise each
 * allow entry whose origin and label globs match is collected. The call passes when a grant
 * matched, when it is the channel-data command, or when the table leaves application commands from
 * local pages unguarded.
 */
#include "config/access_control.h"

#include <fnmatch.h>

#include <algorithm>

namespace corvela {
namespace {

bool is_local_page(const Url& page) {
    return page.scheme() == kBuiltInScheme && page.hostname() == kBuiltInHost;
}

// `page` is none for a remote page whose address is unknown: no pattern matches it.
bool grant_covers(const GrantOrigin& grant, bool local_call, const Url* page) {
    // Local grants cover local calls alone; pattern grants cover only remote calls whose address
    // is known and matches.
    if (std::holds_alternative<LocalOrigin>(grant)) return local_call;
    return !local_call && page != nullptr && std::get<RemotePattern>(grant).pattern.matches(*page);
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view label) {
    // fnmatch needs NUL-terminated strings. With flags 0, "*" also matches "/" and a leading "."
    // is not special. An empty pattern list matches nothing.
    const std::string text(label);
    return std::any_of(patterns.begin(), patterns.end(), [&text](const std::string& pattern) {
        return ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
    });
}

}  // namespace

CallOrigin call_origin_of(const Url& page) {
    if (is_local_page(page)) return LocalOrigin{};
    return RemotePage{page};
}

bool origin_matches(const GrantOrigin& grant, const CallOrigin& call) {
    const auto* remote = std::get_if<RemotePage>(&call);
    return grant_covers(grant, remote == nullptr, remote ? &remote->url : nullptr);
}

AccessControl::AccessControl(PermissionManifests manifests, CommandGrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}

// Only other's lock is taken, since this object is still being built. The mutex itself is not
// moved, so each object keeps its own.
AccessControl::AccessControl(AccessControl&& other) noexcept {
    std::lock_guard guard(other.lock_);
    manifests_ = std::move(other.manifests_);
    grants_ = std::move(other.grants_);
}

AccessControl& AccessControl::operator=(AccessControl&& other) noexcept {
    if (this != &other) {
        // scoped_lock takes both locks without deadlock, even when two threads move a and b into
        // each other. The self check is needed because locking one std::mutex twice is undefined.
        std::scoped_lock guard(lock_, other.lock_);
        manifests_ = std::move(other.manifests_);
        grants_ = std::move(other.grants_);
    }
    return *this;
}

CommandGrantTable AccessControl::grant_table() const {
    std::lock_guard guard(lock_);
    // A copy is returned, so the caller reads it after the lock is released.
    return grants_;
}

bool operator==(const AccessControl& a, const AccessControl& b) {
    // Same object: comparing with itself would lock one mutex twice.
    if (&a == &b) return true;
    std::scoped_lock guard(a.lock_, b.lock_);
    return a.manifests_ == b.manifests_ && a.grants_ == b.grants_;
}

bool is_component_command(std::string_view command) {
    // The channel-data command also has this prefix, so it counts as a component command.
    return command.starts_with(kComponentCommandPrefix);
}

// Reaches the table under the lock on behalf of refuse_ungranted_command.
struct AccessCheck {
    struct Resolved {
        bool granted = false;
        std::vector<CommandGrant> grants;
        bool guards_app_commands = true;
    };

    static Resolved resolve(const AccessControl& access, const AccessRequest& call,
                            bool local_call) {
        Resolved resolved;
        std::lock_guard guard(access.lock_);
        const CommandGrantTable& table = access.grants_;
        // Taken before the deny check, so an early return still carries the flag.
        resolved.guards_app_commands = table.guards_app_commands;
        // A deny entry whose origin matches refuses the call whatever its labels say.
        if (auto denied = table.denied_commands.find(call.command);
            denied != table.denied_commands.end() &&
            std::any_of(denied->second.begin(), denied->second.end(),
                        [&](const CommandGrant& entry) {
                            return grant_covers(entry.origin, local_call, call.page);
                        })) {
            // Here granted stays false and grants stays empty; the caller's own exceptions still
            // apply afterwards.
            return resolved;
        }
        if (auto allowed = table.allowed_commands.find(call.command);
            allowed != table.allowed_commands.end()) {
            for (const CommandGrant& entry : allowed->second) {
                // A grant needs a web view or window label match; one with both glob lists empty
                // never matches.
                if (grant_covers(entry.origin, local_call, call.page) &&
                    (any_glob_matches(entry.webviews, call.webview_label) ||
                     any_glob_matches(entry.windows, call.window_label))) {
                    resolved.grants.push_back(entry);
                }
            }
        }
        resolved.granted = !resolved.grants.empty();
        return resolved;
    }
};

Result<PassedCommand> refuse_ungranted_command(const AccessControl& access,
                                               const AccessRequest& call) {
    // A call with no known page address counts as remote.
    const bool local_call = call.page != nullptr && is_local_page(*call.page);
    AccessCheck::Resolved resolved = AccessCheck::resolve(access, call, local_call);

    const bool app_command = !is_component_command(call.command);
    // This is checked before the grant result, so it applies whatever resolve found.
    if (app_command && local_call && !resolved.guards_app_commands) {
        return PassedCommand{std::move(resolved.grants)};
    }
    // The channel-data command passes even when no allow entry matched and when a deny entry
    // matched.
    if (resolved.granted || call.command == kChannelDataCommand) {
        return PassedCommand{std::move(resolved.grants)};
    }
    return Err("Command " + std::string(call.command) + " not allowed by ACL");
}

}  // namespace corvela
