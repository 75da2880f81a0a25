#pragma once
// The release manifest that the update endpoint serves, and the choice of this build's
// package from it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/semver.h"
#include "base/url.h"
#include "updater/update_target.h"

namespace corvela::updater {

struct ReleasePlatformEntry {
    Url url;                // the package's address
    std::string signature;  // base64 of the package's minisign signature file
};

struct ReleaseManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339 date-time, as written
    std::optional<std::map<std::string, ReleasePlatformEntry>> platforms;
    std::optional<Url> url;  // a package for every platform, when there is no "platforms"
    std::optional<std::string> signature;
};

// Reads a manifest: "version" (or "name"; leading "v"s are dropped), optional "notes" and
// "pub_date", and either "platforms" or the top-level "url" and "signature". Other keys are
// ignored.
Result<ReleaseManifest> parse_release_manifest(std::string_view json_text);

// The package for `target`: the first of its platform keys present in "platforms", or the
// top-level pair when the manifest has no "platforms".
Result<ReleasePlatformEntry> choose_platform(const ReleaseManifest& manifest,
                                             const UpdateTarget& target);

// An RFC 3339 date-time such as "2024-05-01T12:30:00.5+02:00".
bool is_rfc3339_date_time(std::string_view text);

// A version text with any leading "v" characters dropped.
std::string_view without_leading_v(std::string_view text);

}  // namespace corvela::updater
