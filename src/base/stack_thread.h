#pragma once
// Runs a function on a thread of its own with an explicitly sized stack and waits for it.

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace corvela {

// Starts a thread whose stack is exactly `stack_bytes`, runs `body` on it and joins it.
// Fails with the I/O error text when the thread cannot be created.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace corvela
