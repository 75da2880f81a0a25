/*
 * Reaches the component registered in the shell under kUpdaterComponent and builds an updater from
 * its stored settings, the package identity and its options, fresh for each check or install.
 * download_update chains the check and the download, and any failure there means no offer.
 * install_update builds its own updater and hands it a launcher from the component. The settings
 * read here are whatever init last stored.
 */
#include "main/update_service.h"

namespace corvela {
namespace {

Result<std::shared_ptr<UpdateComponent>> update_component(const ShellHandle& shell) {
    // The cast gives null both when nothing is registered under that name and when the registered
    // component is another type, and both cases give this error.
    auto component =
        std::dynamic_pointer_cast<UpdateComponent>(shell->component(kUpdaterComponent));
    if (!component) return Err("the update service is not registered");
    return component;
}

}  // namespace

UpdateComponent::UpdateComponent(updater::UpdaterOptions options, LauncherFactory make_launcher)
    : options_(std::move(options)), make_launcher_(std::move(make_launcher)) {}

Status UpdateComponent::init(const std::shared_ptr<Shell>& /*shell*/,
                             const nlohmann::json& settings) {
    Result<UpdaterSettings> read = read_updater_settings(settings);
    // On a settings error, settings_ keeps its previous value.
    if (!read) return Err(std::move(read).error());
    settings_ = std::move(*read);
    return {};
}

Result<updater::Updater> get_updater(const ShellHandle& shell) {
    Result<std::shared_ptr<UpdateComponent>> component = update_component(shell);
    if (!component) return Err(component.error());
    return updater::Updater::create((*component)->settings(), shell->package_identity(),
                                    (*component)->options());
}

std::optional<UpdateOffer> download_update(const ShellHandle& shell) {
    Result<updater::Updater> updater = get_updater(shell);
    if (!updater) return std::nullopt;
    Result<std::optional<updater::ReleaseOffer>> release = updater->check_for_update();
    // The outer test catches a failed check and the inner one a check that found no release; both
    // mean no offer.
    if (!release || !*release) return std::nullopt;
    Result<std::vector<std::uint8_t>> package = updater->download_package(**release);
    if (!package) return std::nullopt;
    return UpdateOffer{std::move(**release), std::move(*package)};
}

Status install_update(const ShellHandle& shell, UpdateOffer offer) {
    Result<std::shared_ptr<UpdateComponent>> component = update_component(shell);
    if (!component) return Err(component.error());
    // The offer carries only the release and the package, so a new updater is created for the
    // install.
    Result<updater::Updater> updater = get_updater(shell);
    if (!updater) return Err(updater.error());
    // The launcher is made for this install only and is destroyed when the call returns.
    std::unique_ptr<InstallerLauncher> launcher = (*component)->make_launcher();
    return updater->install_update(offer.release, std::move(offer.package), *launcher);
}

}  // namespace corvela
