#pragma once
// Where a page command goes once the shell has it: the access check first, then the
// component it names or the program's dispatcher. Every call gets an answer.

#include <memory>
#include <string_view>
#include <vector>

#include "base/url.h"
#include "config/access_control.h"
#include "shell/component.h"
#include "shell/page_command.h"

namespace corvela {

class CommandRouter {
  public:
    CommandRouter(const AccessControl& access, CommandDispatcher dispatcher,
                  std::vector<std::shared_ptr<Component>> components);

    // `page` is the calling page's address as the engine reports it (none when it cannot
    // be read); `window_label` the label of the window hosting the calling web view.
    void route(PageCommandCall call, std::string_view window_label, const Url* page) const;

  private:
    const AccessControl& access_;
    CommandDispatcher dispatcher_;
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace corvela
