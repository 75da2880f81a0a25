#pragma once
// The grant table and the access check that every page command passes before it runs.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"
#include "config/built_in_pages.h"
#include "config/permissions.h"
#include "config/url_pattern.h"

namespace corvela {

// The shell's own command that fetches channel data; it passes with or without a grant.
inline constexpr std::string_view kChannelDataCommand = "plugin:__shell|fetch_channel_data";
// Component commands are named "plugin:<component>|<command>".
inline constexpr std::string_view kComponentCommandPrefix = "plugin:";

// Where a call comes from: one of the shell's own built-in pages, or any other address.
struct LocalOrigin {
    friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemotePage {
    Url url;
    friend bool operator==(const RemotePage&, const RemotePage&) = default;
};
using CallOrigin = std::variant<LocalOrigin, RemotePage>;

// Local when the page is on the shell's own origin for built-in content.
CallOrigin call_origin_of(const Url& page);

// The pages a grant covers: local pages, or remote pages that a URL pattern matches.
struct RemotePattern {
    UrlPattern pattern;
    friend bool operator==(const RemotePattern&, const RemotePattern&) = default;
};
using GrantOrigin = std::variant<LocalOrigin, RemotePattern>;

bool origin_matches(const GrantOrigin& grant, const CallOrigin& call);

struct CommandGrant {
    std::optional<std::uint64_t> scope;  // passed on unchanged with a granted call
    std::vector<std::string> windows;    // glob patterns for window labels
    std::vector<std::string> webviews;   // glob patterns for web view labels
    GrantOrigin origin;
    friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

struct CommandGrantTable {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_commands;
    std::map<std::uint64_t, nlohmann::json> command_scopes;
    std::map<std::uint64_t, nlohmann::json> global_scopes;
    // While false, an application command from a local page passes without a grant.
    bool guards_app_commands = true;
    friend bool operator==(const CommandGrantTable&, const CommandGrantTable&) = default;
};

// The manifests and the grant table, kept under one lock once the shell holds them.
class AccessControl {
  public:
    AccessControl() = default;
    AccessControl(PermissionManifests manifests, CommandGrantTable grants);
    AccessControl(AccessControl&& other) noexcept;
    AccessControl& operator=(AccessControl&& other) noexcept;

    const PermissionManifests& manifests() const { return manifests_; }
    // Read under the lock; nothing changes the table after start.
    CommandGrantTable grant_table() const;

    friend bool operator==(const AccessControl& a, const AccessControl& b);

  private:
    friend struct AccessCheck;
    PermissionManifests manifests_;
    CommandGrantTable grants_;
    mutable std::mutex lock_;
};

// A page command as the shell receives it. `page` is the calling page's address as the
// shell knows it (never an address the page reports about itself).
struct AccessRequest {
    std::string_view command;
    std::string_view window_label;
    std::string_view webview_label;
    const Url* page = nullptr;  // none when the address cannot be read or parsed: remote
};

struct PassedCommand {
    std::vector<CommandGrant> grants;  // the allow entries that granted it, if any
};

// Lets a call through, or refuses it with "Command {name} not allowed by ACL".
Result<PassedCommand> refuse_ungranted_command(const AccessControl& access,
                                               const AccessRequest& call);

// Whether a command name names a component's command ("plugin:<component>|<command>").
bool is_component_command(std::string_view command);

}  // namespace corvela
