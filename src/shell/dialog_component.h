#pragma once
// The "dialog" component: page commands for message dialogs, and a page script that
// routes the page's alert and confirm to them (subject to the access check like every
// page command).

#include <memory>
#include <string_view>
#include <vector>

#include "shell/component.h"

namespace corvela {

class DialogService;

class DialogComponent : public Component {
  public:
    std::string_view name() const override { return "dialog"; }
    Status init(const std::shared_ptr<Shell>& shell, const nlohmann::json& settings) override;
    std::vector<InitScript> page_scripts() const override;
    // "message": {message, title?, kind? ("info", "warning", "error"), okLabel?,
    // cancelLabel?}; answers true for the confirming button.
    bool handle_command(std::string_view command, PageCommandCall&& call) override;

  private:
    std::weak_ptr<Shell> shell_;
};

// The script that replaces window.alert and window.confirm.
std::string dialog_page_script();

}  // namespace corvela
