#pragma once
// Whole-file writes that never leave a half-written file behind, and bounded whole-file
// reads for stored files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela {

// Writes `bytes` to a fresh temporary file in the folder of `path`, flushes it to disk
// and renames it over `path`. On failure the temporary file is removed, `path` is left
// as it was, and the error is the I/O error text.
Status write_file_atomically(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes);
Status write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Flushes an open file to disk: 0, or the errno value of the failure.
using FileSync = std::function<int(int fd)>;

// The write above with the flush before the rename done by `sync`, so that tests can make it
// fail; the other forms pass fsync.
Status write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             const FileSync& sync);

// Reads the whole file, failing with a clear error when it holds more than `max_bytes`.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                  std::size_t max_bytes);

// The first bytes of a file, and whether they are all of it.
struct FilePrefix {
    std::vector<std::uint8_t> bytes;
    bool complete = true;
};

// Reads at most `max_bytes` from the start of the file; a longer file is no error.
Result<FilePrefix> read_file_prefix(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace corvela
