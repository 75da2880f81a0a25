#pragma once
// The shared asynchronous run time: a pool of worker threads that page commands and the
// update check run on. Tasks are started detached; a plain thread may block on one.
//
// The pool lives until the process ends and its threads are never joined, so tasks may
// still run after the event loop has ended; the process therefore ends with
// `end_process`, which runs no static destructors under their feet.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace corvela {

class AsyncRuntime {
  public:
    explicit AsyncRuntime(unsigned worker_count);
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // The process's one run time, created on first use and never destroyed.
    static AsyncRuntime& shared();

    // Queues `task` for a worker thread and returns at once.
    void spawn(std::function<void()> task);

    // Runs `task` on a worker and blocks the calling thread until it has finished, giving
    // its result. Meant for plain threads, not for the run time's own workers.
    template <class F>
    auto block_on(F task) -> decltype(task()) {
        using T = decltype(task());
        auto done = std::make_shared<std::promise<T>>();
        std::future<T> result = done->get_future();
        spawn([done, task = std::move(task)]() mutable {
            if constexpr (std::is_void_v<T>) {
                task();
                done->set_value();
            } else {
                done->set_value(task());
            }
        });
        return result.get();
    }

  private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> tasks;
    };
    static void work(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue_;
};

// Ends the process with `status` after flushing the standard streams, without running
// static destructors that detached threads could still be using.
[[noreturn]] void end_process(int status);

}  // namespace corvela
