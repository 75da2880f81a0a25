#pragma once
// A boolean shared between the event loop, dialog threads and worker threads. Every read
// and write is one atomic operation; each holder owns a reference, so the cell lives as
// long as its last holder.

#include <atomic>
#include <memory>

namespace corvela {

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

inline SharedFlag make_shared_flag() {
    return std::make_shared<std::atomic<bool>>(false);
}

}  // namespace corvela
