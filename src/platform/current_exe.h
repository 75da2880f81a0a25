#pragma once
// The full path of the running executable.

#include <string>

#include "base/result.h"

namespace corvela {

// UTF-8 path of this process's executable file, or the system's error text.
Result<std::string> current_executable_path();

}  // namespace corvela
