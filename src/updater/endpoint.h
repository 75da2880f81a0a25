#pragma once
// Filling an update endpoint's placeholders before it is requested.

#include <string>
#include <string_view>

#include "base/semver.h"
#include "updater/update_target.h"

namespace corvela::updater {

// Replaces "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}", and their
// percent-encoded forms ("%7B%7Btarget%7D%7D"), in an endpoint's text. The version goes in
// with its control characters and "+" percent-encoded, so build metadata survives a query.
std::string fill_endpoint_placeholders(std::string_view endpoint, const SemVer& current_version,
                                       const UpdateTarget& target);

}  // namespace corvela::updater
