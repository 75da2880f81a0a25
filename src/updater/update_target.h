#pragma once
// What this build is, as the release service names it: the system, the processor and the
// package kind fill an endpoint's placeholders, and the platform keys pick the package out
// of a release manifest, the first present key winning.

#include <array>
#include <string_view>

namespace corvela::updater {

struct UpdateTarget {
    std::string_view target;       // {{target}}
    std::string_view arch;         // {{arch}}
    std::string_view bundle_type;  // {{bundle_type}}
    std::array<std::string_view, 2> platform_keys;
};

// Distributed as an NSIS-style installer executable.
inline constexpr UpdateTarget kWindowsTarget{
    "windows", "x86_64", "nsis", {"windows-x86_64-nsis", "windows-x86_64"}};
// Distributed as a self-contained installer executable.
inline constexpr UpdateTarget kLinuxTarget{
    "linux", "x86_64", "installer", {"linux-x86_64-installer", "linux-x86_64"}};

#ifdef _WIN32
inline constexpr const UpdateTarget& kThisBuildTarget = kWindowsTarget;
#else
inline constexpr const UpdateTarget& kThisBuildTarget = kLinuxTarget;
#endif

}  // namespace corvela::updater
