#pragma once
// One page command as the shell hands it to the program, and the reply channel back to
// the calling page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/access_control.h"

namespace corvela {

class Shell;
class WebView;

// The arguments as the page sent them: a JSON value, or raw bytes.
using CommandArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Answers the calling page exactly once, from any thread; the shell carries the answer to
// the event loop. Copies share one channel: the first answer wins, later ones are dropped.
// A call whose last copy goes away unanswered is rejected, so a page never waits forever.
class PageReply {
  public:
    // `send` delivers one answer (a value, or a rejection text); it may be called on any
    // thread and runs at most once.
    using Sender = std::function<void(Result<nlohmann::json>)>;

    explicit PageReply(Sender send);

    void resolve(nlohmann::json value) const;
    void reject(std::string message) const;
    bool answered() const;

  private:
    struct Channel;
    std::shared_ptr<Channel> channel_;
};

struct PageCommandCall {
    std::string name;
    CommandArgs args;
    std::shared_ptr<WebView> webview;  // the calling web view
    std::shared_ptr<Shell> shell;      // the shell of the calling web view
    PageReply reply;
    // The grant-table entries that let the call through (empty when none was needed).
    std::vector<CommandGrant> grants;
};

// The program's command dispatcher: true when it took the call (and will answer it),
// false when the name is not one of its commands.
using CommandDispatcher = std::function<bool(PageCommandCall&&)>;

// Reads the optional text argument `key`: none for a missing key or JSON null, the text
// for a JSON string. Anything else is an error with the rejection text to send the page.
Result<std::optional<std::string>> command_text_argument(const PageCommandCall& call,
                                                         std::string_view key);

}  // namespace corvela
