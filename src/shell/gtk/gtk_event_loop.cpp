#include "shell/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

namespace corvela::gtk {

GtkEventLoop::GtkEventLoop() : loop_thread_(std::this_thread::get_id()) {}

bool GtkEventLoop::is_loop_thread() const {
    return std::this_thread::get_id() == loop_thread_;
}

bool GtkEventLoop::post(std::function<void()> task) {
    if (is_loop_thread()) {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return false;
        }
        task();
        return true;
    }
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    queue_.push_back(std::move(task));
    if (!wake_scheduled_) {
        wake_scheduled_ = true;
        // g_idle_add is safe from any thread and wakes the loop; g_main_context_invoke is
        // not an option, since it runs the callback on the caller while the loop is idle.
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain, this, nullptr);
    }
    return true;
}

int GtkEventLoop::drain(void* self) {
    auto* loop = static_cast<GtkEventLoop*>(self);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(loop->mutex_);
        tasks.swap(loop->queue_);
        loop->wake_scheduled_ = false;
    }
    for (auto& task : tasks) task();
    return G_SOURCE_REMOVE;
}

void GtkEventLoop::run() {
    running_ = true;
    if (!quit_requested_) gtk_main();
    running_ = false;
    end();
}

void GtkEventLoop::quit() {
    quit_requested_ = true;
    if (running_) gtk_main_quit();
}

void GtkEventLoop::end() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        dropped.swap(queue_);
    }
    // Dropping the requests breaks the promises of anyone waiting for them.
}

}  // namespace corvela::gtk
