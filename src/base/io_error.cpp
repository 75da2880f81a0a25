#include "base/io_error.h"

#include <string.h>

#include <string_view>

namespace corvela {
namespace {

std::string trimmed_right(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string with_code(std::string message, int code) {
    return std::move(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::string io_error_text(int error_number) {
    char buffer[256];
#ifdef _WIN32
    strerror_s(buffer, sizeof buffer, error_number);
    const char* message = buffer;
#else
    // The GNU form of strerror_r returns the message, which may or may not be in buffer.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
#endif
    return with_code(trimmed_right(message), error_number);
}

std::string io_error_text(const std::error_code& error) {
    // On Windows the system category holds Windows error codes, not errno values: its own
    // message is the system's text for them.
#ifdef _WIN32
    const bool errno_value = error.category() == std::generic_category();
#else
    const bool errno_value =
        error.category() == std::system_category() || error.category() == std::generic_category();
#endif
    if (errno_value) return io_error_text(error.value());
    return with_code(trimmed_right(error.message()), error.value());
}

}  // namespace corvela
