/*
 * Runs the application on GTK 3 and WebKitGTK. build_application initialises GTK, creates the
 * GtkShell and initialises its components; ShellApplication::run then queues start, runs the event
 * loop and ends the process when the loop stops. Windows are built only on the loop thread,
 * reached through post_and_wait from elsewhere, and the first one lazily creates a web context
 * that stores its data under the app data folder and serves the built-in pages. A mutex guards the
 * window map, and removing the last window quits the loop.
 */
#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>

#include <iostream>

#include "config/built_in_pages.h"
#include "shell/data_folder.h"
#include "shell/gtk/gtk_webview.h"
#include "shell/gtk/pixbuf.h"
#include "shell/page_bridge.h"

namespace corvela::gtk {

namespace {

// The type comes from the extension alone: "/main.mjs" gives text/javascript, "/logo.png"
// image/png, and "/settings" text/html.
std::string_view mime_type_of(std::string_view path) {
    if (path.ends_with(".js") || path.ends_with(".mjs")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".json")) return "application/json";
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (path.ends_with(".png")) return "image/png";
    return "text/html";
}

// Serves the built-in pages on the shell's own origin.
void serve_built_in_page(WebKitURISchemeRequest* request, gpointer data) {
    const auto* shell = static_cast<const GtkShell*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // A missing path is served as the root, and a path without a leading slash gets one, so "a/b"
    // is looked up as "/a/b".
    std::string path = raw_path != nullptr ? raw_path : "/";
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    const BuiltInPages& pages = shell->context().pages;
    // A page stored under the very path keeps its own type; every fallback is a page.
    const bool exact = pages.find_built_in_page(path).has_value();
    auto body = resolve_built_in_request(pages, path);
    // With no page for the path, not even a fallback, the request fails with a not-found error.
    if (!body) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no built-in page at %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the body, so the page text need not outlive this call.
    GBytes* bytes = g_bytes_new(body->data(), body->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    std::string mime(exact ? mime_type_of(path) : std::string_view("text/html"));
    webkit_uri_scheme_request_finish(request, stream, gint64(body->size()), mime.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// Members are built in declaration order, so dialogs_ and router_ can use context_, parts_ and
// loop_; building loop_ here makes the thread that creates the shell the loop thread.
GtkShell::GtkShell(AppContext context, ApplicationBuilder parts)
    : context_(std::move(context)),
      parts_(std::move(parts)),
      dialogs_(loop_, context_.package.name),
      router_(context_.access, parts_.command_dispatcher, parts_.components),
      bridge_key_(new_bridge_key()) {}

std::vector<InitScript> GtkShell::component_scripts() const {
    std::vector<InitScript> scripts;
    for (const auto& component : parts_.components) {
        for (auto& script : component->page_scripts()) scripts.push_back(std::move(script));
    }
    return scripts;
}

Status GtkShell::init_components() {
    auto self = shared_from_this();
    for (const auto& component : parts_.components) {
        auto entry = context_.settings.components.find(component->name());
        const nlohmann::json settings =
            entry != context_.settings.components.end() ? entry->second : nlohmann::json();
        auto status = component->init(self, settings);
        // The first failing component stops the loop, leaving later ones uninitialised; its error
        // is prefixed with the name, as in "dialog: ...".
        if (!status) return Err(std::string(component->name()) + ": " + status.error());
    }
    return {};
}

std::shared_ptr<Window> GtkShell::find_window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(label);
    return found != windows_.end() ? found->second : nullptr;
}

std::shared_ptr<WebView> GtkShell::find_webview(std::string_view label) const {
    // Each window holds one web view, labelled like the window.
    auto window = find_window(label);
    return window ? window->webview() : nullptr;
}

std::shared_ptr<Component> GtkShell::component(std::string_view name) const {
    for (const auto& component : parts_.components) {
        if (component->name() == name) return component;
    }
    return nullptr;
}

Result<std::filesystem::path> GtkShell::app_data_folder() const {
    // g_get_user_data_dir honours XDG_DATA_HOME and falls back to ~/.local/share.
    return ensure_app_data_folder(g_get_user_data_dir(), context_.settings.identifier);
}

void GtkShell::emit_window_event(const std::shared_ptr<Window>& window, WindowEvent& event) {
    // Every handler receives the same event object in registration order, so a change made by one
    // is seen by the next.
    for (const auto& handler : parts_.window_event_handlers) handler(window, event);
}

void GtkShell::forget_window(const std::string& label) {
    bool none_left;
    {
        std::lock_guard lock(windows_mutex_);
        windows_.erase(label);
        none_left = windows_.empty();
    }
    // The loop is quit outside the lock; an unknown label erases nothing, yet still quits when the
    // map is already empty.
    if (none_left) loop_.quit();
}

Result<WindowBuilder> GtkShell::window_builder(const WindowSettings& entry) {
    // Only the parent is checked here; a duplicate label is refused later, on the loop, when the
    // window is built.
    if (entry.parent && !find_window(*entry.parent)) {
        return Err("window labelled `" + *entry.parent + "` not found");
    }
    return WindowBuilder(entry);
}

Result<MainWindow> GtkShell::build_window(WindowBuilder builder) {
    auto self = shared_from_this();
    // post_and_wait runs the task directly on the loop thread, otherwise queues it and waits, and
    // fails once the loop has ended.
    auto shared_builder = std::make_shared<WindowBuilder>(std::move(builder));
    return loop_.post_and_wait<MainWindow>(
        [self, shared_builder] { return self->build_window_on_loop(std::move(*shared_builder)); });
}

Result<WebKitWebContext*> GtkShell::web_context() {
    // Created once and cached; when the data folder cannot be made nothing is cached, so the next
    // window tries again.
    if (web_context_) return web_context_.get();
    auto folder = app_data_folder();
    if (!folder) return Err(folder.error());
    const std::string data = (*folder / "webview" / "data").string();
    const std::string cache = (*folder / "webview" / "cache").string();
    auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    web_context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    const std::string scheme(kBuiltInScheme);
    // The shell itself is the scheme handler's data, so it has to stay alive while the context can
    // serve requests.
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), serve_built_in_page,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    context_.pages.setup_built_in_pages();
    return web_context_.get();
}

Result<MainWindow> GtkShell::build_window_on_loop(WindowBuilder builder) {
    const std::string label = builder.settings.label;
    if (find_window(label)) return Err("a window labelled `" + label + "` already exists");
    auto context = web_context();
    if (!context) return Err(context.error());

    auto self = shared_from_this();
    // The web view's widget exists before the window that hosts it; the window enters the map
    // before its own create and before the URL loads, so lookups by label during those steps find
    // it.
    auto webview = std::make_shared<GtkShellWebView>(self, label, builder);
    GtkWidget* view = webview->create(*context, builder);
    auto window = std::make_shared<GtkShellWindow>(self, label);
    webview->attach(window);
    {
        std::lock_guard lock(windows_mutex_);
        windows_.emplace(label, window);
    }
    window->create(builder, view, webview);
    webview->load(builder.settings.url);
    return MainWindow{window, webview};
}

void GtkShell::start() {
    for (const auto& entry : context_.settings.app.windows) {
        if (!entry.create) continue;
        auto built = build_window_on_loop(WindowBuilder(entry));
        // A window that fails, like a failing setup hook, ends the process with code 101; setup
        // runs only after all windows are built.
        if (!built) {
            std::cerr << "Failed to setup app: error encountered during window creation: "
                      << built.error() << std::endl;
            end_process(101);
        }
    }
    if (parts_.setup) {
        auto status = parts_.setup(shared_from_this());
        if (!status) {
            std::cerr << "Failed to setup app: error encountered during setup hook: "
                      << status.error() << std::endl;
            end_process(101);
        }
    }
}

namespace {

class ShellApplication : public Application {
  public:
    explicit ShellApplication(std::shared_ptr<GtkShell> shell) : shell_(std::move(shell)) {}

    ShellHandle shell() const override { return shell_; }

    [[noreturn]] void run() override {
        // Setup runs once the loop reports that it is ready, before any other event.
        g_idle_add_full(
            G_PRIORITY_HIGH,
            +[](gpointer data) -> gboolean {
                static_cast<GtkShell*>(data)->start();
                return G_SOURCE_REMOVE;
            },
            shell_.get(), nullptr);
        shell_->loop().run();
        // run never returns: once the loop stops, the process ends with code 0.
        end_process(0);
    }

  private:
    std::shared_ptr<GtkShell> shell_;
};

}  // namespace

}  // namespace corvela::gtk

namespace corvela {

Result<std::unique_ptr<Application>> build_application(ApplicationBuilder builder,
                                                       AppContext context) {
    if (!gtk_init_check(nullptr, nullptr)) return Err("failed to initialise GTK: no display");
    // An icon that cannot be made into a pixbuf is skipped and GTK keeps its default; nothing
    // fails.
    if (context.default_window_icon) {
        // Every window without an icon of its own, dialogs included, gets this one.
        if (auto pixbuf = gtk::pixbuf_from_icon(*context.default_window_icon)) {
            gtk_window_set_default_icon(pixbuf.get());
        }
    }
    // The shell lives until the process ends; threads may hold it past the loop.
    auto shell = std::make_shared<gtk::GtkShell>(std::move(context), std::move(builder));
    // init_components calls shared_from_this, so it can run only once the shell is owned by a
    // shared pointer.
    auto status = shell->init_components();
    if (!status) return Err(status.error());
    return std::unique_ptr<Application>(std::make_unique<gtk::ShellApplication>(shell));
}

}  // namespace corvela
