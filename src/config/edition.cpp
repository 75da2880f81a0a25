/*
 * Declares the two editions and turns their grant declarations into a CommandGrantTable. Each
 * permission reference is split into a manifest and a name, and GrantBuilder resolves it. A plain
 * permission adds the grant under the page command names of its allowed and denied commands. A
 * permission set, or a manifest's default set, is resolved member by member against its own
 * manifest. A recursion path stops cycles, and the first error ends the build.
 */
#include "config/edition.h"

#include <set>

#include "config/app_settings.h"
#include "config/build_settings.h"

namespace corvela {
namespace {

struct PermissionRef {
    std::string manifest;
    std::string name;
};

// "allow-x" names a permission of the program's own manifest; "<manifest>:<name>" one of
// another manifest (manifest names may themselves contain ":").
PermissionRef split_reference(std::string_view reference, std::string_view within) {
    // The last colon splits, so "a:b:allow-x" gives manifest "a:b" and name "allow-x".
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos) return {std::string(within), std::string(reference)};
    return {std::string(reference.substr(0, colon)), std::string(reference.substr(colon + 1))};
}

class GrantBuilder {
  public:
    explicit GrantBuilder(const PermissionManifests& manifests) : manifests_(manifests) {}

    Status add(const PermissionRef& ref, const CommandGrant& grant) {
        // Only keys on the current recursion path are held. A permission reached twice through
        // different sets is allowed, and its grant is appended twice; only a true cycle fails.
        if (!visiting_.insert(ref.manifest + ":" + ref.name).second) {
            return Err("permission set " + ref.manifest + ":" + ref.name + " includes itself");
        }
        Status status = add_unvisited(ref, grant);
        visiting_.erase(ref.manifest + ":" + ref.name);
        return status;
    }

    CommandGrantTable take() { return std::move(table_); }

  private:
    Status add_unvisited(const PermissionRef& ref, const CommandGrant& grant) {
        auto manifest = manifests_.find(ref.manifest);
        if (manifest == manifests_.end()) return Err("unknown permission manifest " + ref.manifest);
        // A permission with this name wins over a set with the same name.
        if (auto permission = manifest->second.permissions.find(ref.name);
            permission != manifest->second.permissions.end()) {
            for (const std::string& command : permission->second.allowed_commands) {
                table_.allowed_commands[page_command_name(ref.manifest, command)].push_back(grant);
            }
            for (const std::string& command : permission->second.denied_commands) {
                table_.denied_commands[page_command_name(ref.manifest, command)].push_back(grant);
            }
            return {};
        }
        const PermissionSet* set = nullptr;
        // "default" takes the default set when the manifest has one; otherwise it is looked up as
        // a named set.
        if (ref.name == "default" && manifest->second.default_set) {
            set = &*manifest->second.default_set;
        } else if (auto named = manifest->second.permission_sets.find(ref.name);
                   named != manifest->second.permission_sets.end()) {
            set = &named->second;
        }
        if (set == nullptr) return Err("unknown permission " + ref.manifest + ":" + ref.name);
        for (const std::string& member : set->permissions) {
            // A member without a colon resolves within this set's manifest, not within the
            // program's.
            if (auto added = add(split_reference(member, ref.manifest), grant); !added) {
                return added;
            }
        }
        return {};
    }

    const PermissionManifests& manifests_;
    CommandGrantTable table_;
    std::set<std::string> visiting_;
};

}  // namespace

EditionDeclaration desktop_edition() {
    // No grants, so every map in its table is empty.
    return {std::string(kDesktopIdentifier), {}};
}

EditionDeclaration institute_edition() {
    GrantDeclaration branding;
    branding.permissions = {"allow-set-app-icon", "allow-set-app-title"};
    // The service's https pages on its own host, any path.
    branding.remote_pattern = "https://" + std::string(kServiceHost) + "/*";
    branding.windows = {"main"};
    return {std::string(kInstituteIdentifier), {branding}};
}

Result<CommandGrantTable> build_grant_table(const PermissionManifests& manifests,
                                            const std::vector<GrantDeclaration>& grants) {
    GrantBuilder builder(manifests);
    for (const GrantDeclaration& declared : grants) {
        // One grant per declaration is copied into every command entry its permissions reach.
        CommandGrant grant;
        grant.windows = declared.windows;
        grant.webviews = declared.webviews;
        if (declared.remote_pattern) {
            auto pattern = UrlPattern::compile(*declared.remote_pattern);
            if (!pattern) return Err(std::move(pattern).error());
            grant.origin = RemotePattern{std::move(*pattern)};
        } else {
            // Without a remote pattern the grant covers local pages only.
            grant.origin = LocalOrigin{};
        }
        for (const std::string& permission : declared.permissions) {
            // Top-level references without a colon resolve within kAppManifest.
            if (auto added = builder.add(split_reference(permission, kAppManifest), grant);
                !added) {
                return Err(std::move(added).error());
            }
        }
    }
    // The table is moved out, so the builder is empty afterwards.
    return builder.take();
}

}  // namespace corvela
