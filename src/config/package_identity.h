#pragma once
// The program's name and version as the shell, the update service and the page see them.

#include <string>
#include <string_view>

#include "base/semver.h"

namespace corvela {

struct PackageIdentity {
    std::string name;  // the product name
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;

    friend bool operator==(const PackageIdentity&, const PackageIdentity&) = default;
};

}  // namespace corvela
