#pragma once
// The page side of the command bridge and the messages it sends.
//
// Every frame of a page can post to the engine's message handler, cross-origin iframes
// included, and the engine does not say which frame posted. So the bridge script, which
// runs in the top frame only, holds a key drawn afresh for each run, and the shell answers
// only messages that carry it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/page_command.h"

namespace corvela {

// The name of the engine-side message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandlerName = "corvelaShell";

// 32 random bytes as 64 lower-case hex digits.
std::string new_bridge_key();

// The top-frame script that defines `__SHELL_INTERNALS__` with invoke(command, args),
// which returns a promise of the reply.
std::string bridge_script(std::string_view key);

struct BridgeMessage {
    std::string key;
    std::string command;
    CommandArgs args;
};

// Reads the text the bridge posts: {"key", "command", "args"} or, for raw bytes,
// {"key", "command", "bytes": [...]}.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// Compares keys in time independent of where they differ.
bool bridge_key_matches(std::string_view expected, std::string_view given);

// The text handed back to the bridge for one answer: {"ok":true,"value":...} or
// {"ok":false,"error":"..."}.
std::string bridge_reply_text(const Result<nlohmann::json>& answer);

}  // namespace corvela
