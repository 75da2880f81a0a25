/*
 * Implements the reply channel behind PageReply and the reader for optional text arguments. Every
 * copy of a PageReply holds a shared_ptr to one Channel, so all copies answer through the same
 * atomic flag. Whichever comes first of resolve, reject or the Channel's destructor flips that
 * flag and sends; the others do nothing. command_text_argument turns a call's JSON arguments into
 * either an optional string or a rejection text that names the key and the command.
 */
#include "shell/page_command.h"

#include <atomic>
#include <utility>

namespace corvela {

struct PageReply::Channel {
    explicit Channel(Sender sender) : send(std::move(sender)) {}
    // Runs when the last PageReply copy goes away. An unanswered call is rejected here, so the
    // page's promise still settles.
    ~Channel() {
        if (!sent.exchange(true)) send(Err("the command ended without answering"));
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void answer(Result<nlohmann::json> result) {
        // exchange tests and sets the flag in one step, so two threads answering at once still
        // send only once.
        if (!sent.exchange(true)) send(std::move(result));
    }

    Sender send;
    std::atomic<bool> sent{false};
};

PageReply::PageReply(Sender send) : channel_(std::make_shared<Channel>(std::move(send))) {}

void PageReply::resolve(nlohmann::json value) const {
    channel_->answer(std::move(value));
}

void PageReply::reject(std::string message) const {
    channel_->answer(Err(std::move(message)));
}

bool PageReply::answered() const {
    return channel_->sent.load();
}

namespace {

// Names the JSON kind found where a string was expected. Scalars include their dumped value, e.g.
// 42 gives "invalid type: integer `42`, expected a string".
std::string json_type_description(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            return std::string("invalid type: boolean `") + value.dump() + "`, expected a string";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "invalid type: integer `" + value.dump() + "`, expected a string";
        case nlohmann::json::value_t::number_float:
            return "invalid type: floating point `" + value.dump() + "`, expected a string";
        case nlohmann::json::value_t::array:
            return "invalid type: sequence, expected a string";
        case nlohmann::json::value_t::object:
            return "invalid type: map, expected a string";
        default:
            return "invalid type, expected a string";
    }
}

}  // namespace

Result<std::optional<std::string>> command_text_argument(const PageCommandCall& call,
                                                         std::string_view key) {
    const auto* args = std::get_if<nlohmann::json>(&call.args);
    if (args == nullptr) {
        return Err("command " + call.name + " expected a value for key " + std::string(key) +
                   " but the IPC call used a bytes payload");
    }
    auto invalid = [&](const std::string& why) {
        return Err("invalid args `" + std::string(key) + "` for command `" + call.name +
                   "`: " + why);
    };
    // Null arguments as a whole count as no value, the same as a missing key, rather than as an
    // error.
    if (args->is_null()) return std::optional<std::string>();
    if (!args->is_object()) return invalid("command arguments must be a JSON object");
    auto found = args->find(key);
    if (found == args->end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string()) return invalid(json_type_description(*found));
    return std::optional<std::string>(found->get<std::string>());
}

}  // namespace corvela
