#pragma once
// The shell's event loop as the rest of the program reaches it from any thread.

#include <functional>

namespace corvela {

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Runs `task` on the event-loop thread. Called on that thread, the task runs at once,
    // before post returns; from any other thread it is queued and post returns without
    // waiting. False, with the task dropped, once the loop has ended.
    virtual bool post(std::function<void()> task) = 0;

    // True on the thread that runs the event loop.
    virtual bool is_loop_thread() const = 0;
};

}  // namespace corvela
