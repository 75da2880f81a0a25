#pragma once
// Registering the program's parts with the shell, building the application from the
// application context, and running its event loop.

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.h"
#include "config/app_context.h"
#include "shell/component.h"
#include "shell/page_command.h"
#include "shell/shell.h"
#include "shell/window.h"

namespace corvela {

// Runs once on the event-loop thread when the loop is ready, after the windows the shell
// opens by itself. An error stops the program.
using SetupHook = std::function<Status(const ShellHandle& shell)>;

// Called on the event-loop thread for every event of every shell window.
using WindowEventHandler =
    std::function<void(const std::shared_ptr<Window>& window, WindowEvent& event)>;

class ApplicationBuilder {
  public:
    ApplicationBuilder& add_component(std::shared_ptr<Component> component) {
        components.push_back(std::move(component));
        return *this;
    }
    ApplicationBuilder& set_command_dispatcher(CommandDispatcher dispatcher) {
        command_dispatcher = std::move(dispatcher);
        return *this;
    }
    ApplicationBuilder& set_setup(SetupHook hook) {
        setup = std::move(hook);
        return *this;
    }
    ApplicationBuilder& add_window_event_handler(WindowEventHandler handler) {
        window_event_handlers.push_back(std::move(handler));
        return *this;
    }

    std::vector<std::shared_ptr<Component>> components;
    CommandDispatcher command_dispatcher;
    SetupHook setup;
    std::vector<WindowEventHandler> window_event_handlers;
};

class Application {
  public:
    virtual ~Application() = default;
    virtual ShellHandle shell() const = 0;
    // Runs the event loop on the calling thread until the last window is gone, then ends
    // the process.
    [[noreturn]] virtual void run() = 0;
};

// Builds the window runtime and event loop, the registered components and the page
// scripts. The context moves into the application. Call on the thread that will run the
// event loop.
Result<std::unique_ptr<Application>> build_application(ApplicationBuilder builder,
                                                       AppContext context);

[[noreturn]] inline void run_event_loop(std::unique_ptr<Application> application) {
    application->run();
    std::abort();  // run() ends the process itself
}

}  // namespace corvela
