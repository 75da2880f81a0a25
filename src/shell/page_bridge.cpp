/*
 * Builds the page side of a keyed message bridge and checks its traffic on the native side.
 * new_bridge_key makes a random key. bridge_script embeds that key in a script exposing a frozen
 * invoke function, which posts JSON messages through the named message handler.
 * parse_bridge_message reads those messages back, and bridge_key_matches compares their key with
 * the expected one. bridge_reply_text writes the answer whose ok, value and error fields the
 * script's promise unpacks.
 */
#include "shell/page_bridge.h"

#include <array>
#include <cstdint>
#include <random>

namespace corvela {

std::string new_bridge_key() {
    std::random_device source;  // the system's random source
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    // Eight 32-bit words give 32 bytes, written as 64 lowercase hex characters; a byte 0xa7 adds
    // "a7".
    for (int i = 0; i < 8; ++i) {
        std::uint32_t word = source();
        for (int b = 0; b < 4; ++b) {
            std::uint8_t byte = static_cast<std::uint8_t>(word >> (8 * b));
            key += kHex[byte >> 4];
            key += kHex[byte & 0xf];
        }
    }
    return key;
}

std::string bridge_script(std::string_view key) {
    // The handler and its post function are captured before any page script runs, so a
    // page cannot later swap them out to read the key.
    return R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.)JS" +
           std::string(kBridgeHandlerName) + R"JS(;
  // A popup shares the opener's scripts and message handler, and its calls could not be
  // told from the opener's page, so a window with an opener gets no bridge.
  if (!handler || window.opener) return;
  var post = handler.postMessage.bind(handler);
  var key = )JS" +
           nlohmann::json(std::string(key)).dump() + R"JS(;
  var parse = JSON.parse, stringify = JSON.stringify;
  function invoke(command, args) {
    var message = { key: key, command: String(command) };
    if (args instanceof ArrayBuffer) {
      message.bytes = Array.from(new Uint8Array(args));
    } else if (ArrayBuffer.isView(args)) {
      message.bytes = Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    } else {
      message.args = args === undefined ? {} : args;
    }
    var text;
    try {
      text = stringify(message);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(text).then(function (reply) {
      var answer = parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }
  Object.defineProperty(window, "__SHELL_INTERNALS__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
)JS";
}

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
    // With exceptions off, text that is not JSON parses to a discarded value, which fails the
    // object check below.
    nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return Err("malformed bridge message");
    auto key = message.find("key");
    auto command = message.find("command");
    if (key == message.end() || !key->is_string() || command == message.end() ||
        !command->is_string()) {
        return Err("malformed bridge message");
    }
    BridgeMessage out{key->get<std::string>(), command->get<std::string>(), nlohmann::json()};
    // Bytes take precedence over args; with neither, args stays null.
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_array()) return Err("malformed bridge message");
        std::vector<std::uint8_t> raw;
        raw.reserve(bytes->size());
        for (const auto& value : *bytes) {
            // Each byte must be an unsigned integer up to 255, so [1, 300] or [-1] is rejected.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
                return Err("malformed bridge message");
            }
            raw.push_back(static_cast<std::uint8_t>(value.get<std::uint64_t>()));
        }
        out.args = std::move(raw);
    } else if (auto args = message.find("args"); args != message.end()) {
        out.args = std::move(*args);
    }
    return out;
}

bool bridge_key_matches(std::string_view expected, std::string_view given) {
    // A length mismatch returns at once; otherwise every position is ORed into difference, so the
    // loop runs the whole length wherever the first mismatch falls.
    if (expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return difference == 0;
}

std::string bridge_reply_text(const Result<nlohmann::json>& answer) {
    nlohmann::json reply = answer.ok() ? nlohmann::json{{"ok", true}, {"value", answer.value()}}
                                       : nlohmann::json{{"ok", false}, {"error", answer.error()}};
    // The output is compact, and the replace handler puts U+FFFD in place of invalid UTF-8 instead
    // of throwing.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace corvela
