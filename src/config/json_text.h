#pragma once
// JSON text parsing that refuses what a parsed value can no longer show.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace corvela {

// Parses JSON text, failing on syntax errors and on a key written twice in one object.
Result<nlohmann::json> parse_json_without_duplicate_keys(std::string_view text);

}  // namespace corvela
