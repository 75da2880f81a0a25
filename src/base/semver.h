#pragma once
// Semantic Versioning 2.0.0 (https://semver.org): parsing, formatting and precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
    std::vector<std::string> build;        // dot-separated identifiers after "+"

    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Strict Semantic Versioning 2.0.0: no leading "v", no leading zeros in numeric parts
// and numeric pre-release identifiers, no empty identifiers, numbers within 64 bits.
Result<SemVer> parse_version(std::string_view text);

// major.minor.patch, then "-" and the pre-release, then "+" and the build, when present.
std::string version_text(const SemVer& version);

// Precedence as Semantic Versioning defines it: build metadata plays no part.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

// The order the update check uses: precedence, and when that is equal the build
// metadata as a last tie-break, compared by the same rules as the pre-release (a version
// without build metadata ranks above the same version with it).
std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b);

}  // namespace corvela
