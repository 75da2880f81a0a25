#pragma once
// Everything the program is configured with, built once at start and read-only after.

#include <functional>
#include <optional>
#include <string>

#include "base/icon_image.h"
#include "base/result.h"
#include "config/access_control.h"
#include "config/app_settings.h"
#include "config/built_in_pages.h"
#include "config/edition.h"
#include "config/package_identity.h"

namespace corvela {

struct AppContext {
    AppSettings settings;
    PackageIdentity package;
    std::optional<IconImage> default_window_icon;  // absent when it cannot be loaded
    AccessControl access;
    BuiltInPages pages{BuiltInPageTable{}};
    PageScriptPattern pattern = PageScriptPattern::Plain;

    friend bool operator==(const AppContext&, const AppContext&) = default;
};

// Loads the default window icon from the executable; none when it cannot.
using DefaultIconLoader = std::function<std::optional<IconImage>()>;

// Builds the context from compiled-in data alone. Fails only when built-in data is
// broken (a start URL or version that does not parse, a grant that does not resolve).
Result<AppContext> build_app_context(BuiltInPageTable pages, const EditionDeclaration& edition,
                                     const DefaultIconLoader& load_icon = {});

// The stack of the thread that builds the context.
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// Its name, as thread listings and debuggers show it.
inline constexpr const char* kContextThreadName = "corvela-context";

// Runs build_app_context on a thread named kContextThreadName with an 8 MiB stack and waits
// for it. Fails with "unable to create thread with 8MiB stack: <system error>" when the
// thread cannot start, or with the build's own error.
Result<AppContext> context_creation_thread(BuiltInPageTable pages,
                                           const EditionDeclaration& edition,
                                           const DefaultIconLoader& load_icon = {});

}  // namespace corvela
