/*
 * Parses JSON text with the library's parser callback, which keeps one key set per open object. A
 * key repeated in the same object is caught even though the parsed value would keep only one of
 * the two. Parse exceptions and the first duplicate key both become an error Result.
 */
#include "config/json_text.h"

#include <set>
#include <string>
#include <vector>

namespace corvela {

Result<nlohmann::json> parse_json_without_duplicate_keys(std::string_view text) {
    using json = nlohmann::json;
    // One set of keys per object being parsed, innermost last.
    std::vector<std::set<std::string>> open_objects;
    std::string duplicate;
    auto watch = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case json::parse_event_t::key:
                // insert reports false for a key already in the innermost set. Only the first
                // repeated key is kept for the message, so {"a":1,"b":{"a":2},"a":3} reports a,
                // and the inner a does not count.
                if (!open_objects.back().insert(parsed.get<std::string>()).second &&
                    duplicate.empty()) {
                    duplicate = parsed.get<std::string>();
                }
                break;
            default:
                break;
        }
        // Returning true keeps every value, so the callback only observes the parse.
        return true;
    };
    json value;
    try {
        value = json::parse(text.begin(), text.end(), watch);
    } catch (const json::exception& error) {  // syntax errors, and numbers out of range
        return Err(std::string("invalid JSON: ") + error.what());
    }
    if (!duplicate.empty()) return Err("duplicate field `" + duplicate + "`");
    return value;
}

}  // namespace corvela
