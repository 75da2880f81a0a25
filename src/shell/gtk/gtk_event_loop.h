#pragma once
// The GLib main loop behind the shell's EventLoop: requests from other threads wait in a
// queue of our own that the loop drains, so none is lost or run twice, and after the loop
// has ended requests are refused instead of waiting forever.

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "base/result.h"
#include "shell/event_loop.h"

namespace corvela::gtk {

class GtkEventLoop : public EventLoop {
  public:
    // The calling thread becomes the loop thread.
    GtkEventLoop();

    bool post(std::function<void()> task) override;
    bool is_loop_thread() const override;

    // Runs the GLib main loop until `quit`, then refuses further requests.
    void run();
    void quit();

    // Runs `task` on the loop thread and waits for its result; fails when the loop has
    // ended or ends before the task has run.
    template <class T>
    Result<T> post_and_wait(std::function<Result<T>()> task) {
        if (is_loop_thread()) return task();
        auto done = std::make_shared<std::promise<Result<T>>>();
        auto answer = done->get_future();
        if (!post([done, task = std::move(task)] { done->set_value(task()); })) {
            return Err("the event loop has ended");
        }
        try {
            return answer.get();
        } catch (const std::future_error&) {
            return Err("the event loop has ended");
        }
    }

  private:
    static int drain(void* self);
    void end();

    std::thread::id loop_thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool wake_scheduled_ = false;
    bool ended_ = false;
    bool running_ = false;
    bool quit_requested_ = false;
};

}  // namespace corvela::gtk
