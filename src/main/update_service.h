#pragma once
// The update service as a part of the shell: the "updater" component, which reads the update
// settings when the application is built, and the program's download of an offered update.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "config/updater_settings.h"
#include "platform/installer_launch.h"
#include "shell/component.h"
#include "shell/shell.h"
#include "updater/updater.h"

namespace corvela {

class UpdateComponent : public Component {
  public:
    using LauncherFactory = std::function<std::unique_ptr<InstallerLauncher>()>;

    // The defaults are the running system's: its trust store and its installer launch.
    explicit UpdateComponent(updater::UpdaterOptions options = {},
                             LauncherFactory make_launcher = system_installer_launcher);

    std::string_view name() const override { return kUpdaterComponent; }
    // Reads the "updater" entry; an unreadable entry fails the application's build.
    Status init(const std::shared_ptr<Shell>& shell, const nlohmann::json& settings) override;

    const UpdaterSettings& settings() const { return settings_; }
    const updater::UpdaterOptions& options() const { return options_; }
    std::unique_ptr<InstallerLauncher> make_launcher() const { return make_launcher_(); }

  private:
    UpdaterSettings settings_;
    updater::UpdaterOptions options_;
    LauncherFactory make_launcher_;
};

// An update found, downloaded and verified: the release record and the package bytes.
struct UpdateOffer {
    updater::ReleaseOffer release;
    std::vector<std::uint8_t> package;
};

// An updater from the registered component's settings and the shell's package identity.
Result<updater::Updater> get_updater(const ShellHandle& shell);

// Checks for a newer release and downloads it; an offer only when its package verified.
// Every failure gives nothing.
std::optional<UpdateOffer> download_update(const ShellHandle& shell);

// Starts the offer's installer and ends the process; returns only when that failed.
Status install_update(const ShellHandle& shell, UpdateOffer offer);

}  // namespace corvela
