/*
 * Assembles the AppContext from compiled-in constants, the edition declaration and an optional
 * icon loader. build_app_context fills in the settings, pages, icon and package identity, then
 * resolves the edition's grants against the built-in manifests into the AccessControl. The first
 * failure returns its error and drops the partial context. context_creation_thread runs the same
 * build on a dedicated thread with a larger stack.
 */
#include "config/app_context.h"

#include <exception>

#include "base/stack_thread.h"
#include "config/updater_settings.h"

namespace corvela {
namespace {

Result<AppSettings> build_settings(const EditionDeclaration& edition) {
    AppSettings settings;
    settings.product_name = std::string(kProductName);
    settings.version = std::string(kVersionText);
    settings.identifier = edition.identifier;
    auto main_window = main_window_settings();
    // The window's error is passed on unchanged.
    if (!main_window) return Err(std::move(main_window).error());
    settings.app.windows.push_back(std::move(*main_window));
    settings.build.frontend_dist = "../dist";
    settings.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"};
    settings.components.emplace(kUpdaterComponent, updater_settings_entry());
    return settings;
}

}  // namespace

Result<AppContext> build_app_context(BuiltInPageTable pages, const EditionDeclaration& edition,
                                     const DefaultIconLoader& load_icon) {
    AppContext context;
    auto settings = build_settings(edition);
    if (!settings) return Err(std::move(settings).error());
    context.settings = std::move(*settings);

    // Only the table's spans are copied; the compiled page data is shared.
    context.pages = BuiltInPages(pages);

    // An empty loader is skipped, and default_window_icon stays absent.
    if (load_icon) context.default_window_icon = load_icon();

    auto version = parse_version(kVersionText);
    if (!version) return Err("the built-in version does not parse: " + version.error());
    context.package = PackageIdentity{
        .name = std::string(kProductName),
        .version = std::move(*version),
        .authors = "",
        .description = "",
        .package_name = kPackageName,
    };

    PermissionManifests manifests = built_in_permission_manifests();
    auto grants = build_grant_table(manifests, edition.grants);
    if (!grants) return Err(std::move(grants).error());
    // The manifests are moved in only after build_grant_table, which reads them by reference, has
    // returned.
    context.access = AccessControl(std::move(manifests), std::move(*grants));
    return context;
}

Result<AppContext> context_creation_thread(BuiltInPageTable pages,
                                           const EditionDeclaration& edition,
                                           const DefaultIconLoader& load_icon) {
    std::optional<Result<AppContext>> built;
    // The lambda captures by reference, so pages, edition and load_icon must outlive the thread;
    // built is filled in only if the thread runs.
    auto started = run_on_thread_with_stack(kContextThreadStack, kContextThreadName, [&] {
        built.emplace(build_app_context(pages, edition, load_icon));
    });
    if (!started) return Err("unable to create thread with 8MiB stack: " + started.error());
    // This relies on a successful start meaning the thread has finished, so built holds a value.
    return std::move(*built);
}

}  // namespace corvela
