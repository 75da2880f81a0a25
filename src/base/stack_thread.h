#pragma once
// Runs a function on a thread of its own with an explicitly sized stack and waits for it.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/result.h"

namespace corvela {

// The longest thread name the system keeps, in bytes.
inline constexpr std::size_t kMaxThreadNameBytes = 15;

// Starts a thread named `name` (at most kMaxThreadNameBytes, so that debuggers and process
// listings show it) whose stack is exactly `stack_bytes`, runs `body` on it and joins it.
// Fails with the I/O error text when the thread cannot be created.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                const std::function<void()>& body);

}  // namespace corvela
