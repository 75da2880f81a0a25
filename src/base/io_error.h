#pragma once
// The text of an I/O failure: the system's message, then " (os error N)".

#include <string>
#include <system_error>

namespace corvela {

// "{message} (os error {code})", with the system's message for `error_number`.
std::string io_error_text(int error_number);
std::string io_error_text(const std::error_code& error);

}  // namespace corvela
