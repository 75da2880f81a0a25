#pragma once
// The update service: asks the release endpoint for a newer release, downloads its package
// and verifies its minisign signature, and hands the process over to the installer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/semver.h"
#include "config/package_identity.h"
#include "config/updater_settings.h"
#include "platform/installer_launch.h"
#include "updater/http_client.h"
#include "updater/minisign.h"
#include "updater/update_target.h"

namespace corvela::updater {

// Bounds that keep a hostile or broken endpoint from filling memory or holding the thread.
struct UpdaterLimits {
    std::size_t max_manifest_bytes = 1024 * 1024;
    std::size_t max_package_bytes = 512 * 1024 * 1024;
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds stall_timeout{60};
};

struct UpdaterOptions {
    UpdaterLimits limits;
    UpdateTarget target = kThisBuildTarget;
    // Certificate authorities to trust instead of the system's store (tests only).
    std::string ca_file;
};

// An offered release: what the check found, and what the download and install need.
struct ReleaseOffer {
    SemVer version;
    std::string version_text;  // the version as the formatter writes it: "1.2.3", never "v1.2.3"
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string download_url;
    std::string signature;  // base64 of the package's minisign signature file
};

class Updater {
  public:
    // Fails when the settings are unusable (a public key that does not read).
    static Result<Updater> create(const UpdaterSettings& settings, const PackageIdentity& package,
                                  UpdaterOptions options = {});

    // Asks each endpoint in turn. Nothing when the service answers 204 or offers no newer
    // release; an error when no endpoint gave a manifest or the manifest is unusable.
    Result<std::optional<ReleaseOffer>> check_for_update() const;

    // Downloads the offered package and verifies its signature; the bytes are returned
    // only when they verify.
    Result<std::vector<std::uint8_t>> download_package(const ReleaseOffer& offer) const;

    // Writes the installer into a private temporary folder, starts it and ends the process
    // with status 0. Returns only when it failed.
    Status install_update(const ReleaseOffer& offer, std::vector<std::uint8_t> package,
                          InstallerLauncher& launcher) const;

    const std::string& user_agent() const { return user_agent_; }

  private:
    Updater(UpdaterSettings settings, PackageIdentity package, UpdaterOptions options,
            MinisignPublicKey key);

    Status check_signed_version(const MinisignSignature& signature,
                                const ReleaseOffer& offer) const;

    UpdaterSettings settings_;
    PackageIdentity package_;
    UpdaterOptions options_;
    MinisignPublicKey key_;
    std::string user_agent_;
    HttpClient client_;
};

// Whether a trusted comment's "version:" value names the offered version: as semantic
// versions after dropping leading "v"s, or as exact text when it is no semantic version.
bool signed_version_matches(std::string_view signed_version, const ReleaseOffer& offer);

}  // namespace corvela::updater
