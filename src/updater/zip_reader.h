#pragma once
// Reads one file out of a ZIP archive held in memory: enough to take an installer out of a
// zipped update package. Stored and deflated entries are read; the CRC and sizes are checked.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela::updater {

struct ZipFile {
    std::string name;  // the entry's name as stored, folders included
    std::vector<std::uint8_t> bytes;
};

// Unpacks the first entry, in the archive's directory order, whose name `wanted` accepts.
// An entry larger than `max_bytes` unpacked is an error, as is an archive with no such entry.
Result<ZipFile> unzip_first(std::span<const std::uint8_t> archive,
                            const std::function<bool(std::string_view name)>& wanted,
                            std::size_t max_bytes);

}  // namespace corvela::updater
