#pragma once
// The two editions built from this code: the identifier and the grants each declares.

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/access_control.h"
#include "config/permissions.h"

namespace corvela {

// Grants permissions to pages in some windows or web views.
struct GrantDeclaration {
    // "allow-set-app-icon" (the program's own manifest), "<manifest>:<permission>" or
    // "<manifest>:default".
    std::vector<std::string> permissions;
    // A URL pattern for remote pages; none grants the shell's own local pages.
    std::optional<std::string> remote_pattern;
    std::vector<std::string> windows;   // glob patterns
    std::vector<std::string> webviews;  // glob patterns
    friend bool operator==(const GrantDeclaration&, const GrantDeclaration&) = default;
};

struct EditionDeclaration {
    std::string identifier;
    std::vector<GrantDeclaration> grants;
    friend bool operator==(const EditionDeclaration&, const EditionDeclaration&) = default;
};

// "com.quorlen.desktop", with no grants.
EditionDeclaration desktop_edition();
// "com.corvela.institute": the service's https pages in window "main" may call
// set_app_icon and set_app_title.
EditionDeclaration institute_edition();

// Turns the declared grants into the grant table, resolving permission names against the
// manifests. Fails on a permission or manifest that does not exist or a pattern that
// does not compile.
Result<CommandGrantTable> build_grant_table(const PermissionManifests& manifests,
                                            const std::vector<GrantDeclaration>& grants);

}  // namespace corvela
