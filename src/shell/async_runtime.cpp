/*
 * Runs tasks on a fixed pool of detached worker threads that share one queue under a mutex and a
 * condition variable. spawn appends a task and wakes one worker; each worker takes tasks oldest
 * first and runs them outside the lock. end_process flushes the output streams and ends the
 * process without running static destructors.
 */
#include "shell/async_runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace corvela {

AsyncRuntime::AsyncRuntime(unsigned worker_count) : queue_(std::make_shared<Queue>()) {
    // At least one worker starts even for a count of 0; each thread holds its own shared_ptr, so
    // the queue lives as long as any worker.
    for (unsigned i = 0; i < std::max(1u, worker_count); ++i) {
        std::thread(work, queue_).detach();
    }
}

AsyncRuntime& AsyncRuntime::shared() {
    // Deliberately leaked: workers may still run while the process ends.
    static AsyncRuntime* runtime =
        new AsyncRuntime(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return *runtime;
}

void AsyncRuntime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->tasks.push_back(std::move(task));
    }
    // The notification comes after the lock is released, so the woken worker does not block
    // straight away on the mutex.
    queue_->ready.notify_one();
}

void AsyncRuntime::work(std::shared_ptr<Queue> queue) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(queue->mutex);
            queue->ready.wait(lock, [&] { return !queue->tasks.empty(); });
            task = std::move(queue->tasks.front());
            queue->tasks.pop_front();
        }
        // The task runs after the lock is released, so other workers can take tasks meanwhile.
        task();
    }
}

void end_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // _Exit skips atexit handlers and static destructors, which is why the streams are flushed by
    // hand first.
    std::_Exit(status);
}

}  // namespace corvela
