#pragma once
// The process's resident memory as Linux reports it, for tests and benches that bound a peak.

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace corvela::updater::testing {

// A line of /proc/self/status such as "VmHWM:" (the peak) or "VmRSS:", in bytes.
inline std::optional<std::size_t> resident_bytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) return std::stoull(line.substr(key.size())) * 1024;
    }
    return std::nullopt;
}

// Lowers the peak to the current resident size. Where that is not allowed the peak so far
// stays the base, which can hide growth but never invent it.
inline void reset_peak_resident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace corvela::updater::testing
