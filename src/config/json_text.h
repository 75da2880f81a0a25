#pragma once
// JSON text parsing that refuses what a parsed value can no longer show.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace corvela {

// Parses JSON text, failing on syntax errors, on numbers out of range and on a key written
// twice in one object.
Result<nlohmann::json> parse_json_without_duplicate_keys(std::string_view text);

// Parses `text` as above and hands the value to `read`, a reader that gives a Result. The JSON
// library reports some faults by throwing (a number out of range, a value of another type);
// those become the reader's error, so no text ever ends the process.
template <class Read>
auto read_json_text(std::string_view text, Read&& read)
    -> std::invoke_result_t<Read&, const nlohmann::json&> {
    auto value = parse_json_without_duplicate_keys(text);
    if (!value) return Err(std::move(value).error());
    try {
        return read(std::as_const(*value));
    } catch (const nlohmann::json::exception& error) {
        return Err(std::string("invalid value: ") + error.what());
    }
}

}  // namespace corvela
