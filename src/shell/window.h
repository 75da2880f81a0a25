#pragma once
// Handles of shell windows and the events the shell reports for them.
//
// A handle stays valid after its window is gone: operations then fail instead of touching
// a dead window. Dropping a handle never closes the window. Operations called on the
// event-loop thread act at once; from other threads they are posted to the event loop and
// return without waiting, failing only when the request cannot be delivered.

#include <memory>
#include <string>

#include "base/icon_image.h"
#include "base/result.h"

namespace corvela {

class Shell;
class WebView;

class Window {
  public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual Status show() = 0;
    virtual Status maximize() = 0;
    virtual Status focus() = 0;
    virtual Status set_title(std::string title) = 0;
    virtual Status set_icon(IconImage icon) = 0;
    // Destroys the window without raising a close request. When it was the last window,
    // the event loop ends.
    virtual Status destroy() = 0;

    // The web view this window hosts, or none once the window is gone.
    virtual std::shared_ptr<WebView> webview() const = 0;

    // The shell the window belongs to, or none once the shell is gone.
    virtual std::shared_ptr<Shell> shell() const { return nullptr; }
};

enum class WindowEventKind { CloseRequested, Destroyed, Resized, Moved, Focused, Unfocused };

// One event of one window, handed to the window-event handlers on the event-loop thread.
class WindowEvent {
  public:
    explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}

    WindowEventKind kind() const { return kind_; }

    // Only meaningful for CloseRequested: keeps the window open once the handlers return.
    void cancel_close() { close_cancelled_ = true; }
    bool close_cancelled() const { return close_cancelled_; }

  private:
    WindowEventKind kind_;
    bool close_cancelled_ = false;
};

}  // namespace corvela
