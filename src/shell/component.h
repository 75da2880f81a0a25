#pragma once
// A part of the application that the shell builds in: the update service ("updater") and
// the dialog service ("dialog").

#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/page_command.h"
#include "shell/window_builder.h"

namespace corvela {

class Shell;

class Component {
  public:
    virtual ~Component() = default;

    virtual std::string_view name() const = 0;

    // Called once while the application is built, with the component's entry of the
    // settings' component map (null when there is none). An error fails the build.
    virtual Status init(const std::shared_ptr<Shell>& /*shell*/,
                        const nlohmann::json& /*settings*/) {
        return {};
    }

    // Scripts the shell runs in every page after its own bridge, before a window's own.
    virtual std::vector<InitScript> page_scripts() const { return {}; }

    // A page command "plugin:<name>|<command>" that passed the access check. False when the
    // component has no such command (the shell then refuses the call).
    virtual bool handle_command(std::string_view /*command*/, PageCommandCall&& /*call*/) {
        return false;
    }
};

}  // namespace corvela
