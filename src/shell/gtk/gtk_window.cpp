/*
 * Builds and runs one shell window: a GTK toplevel window holding a WebKit web view.
 * GtkShellWindow makes the window from the builder's settings, adds the view widget that
 * GtkShellWebView::create returned, and turns GTK signals into window events sent through the
 * shell. GtkShellWebView sets up the view's scripts and settings, answers the engine's load,
 * policy, popup and permission signals through the builder's handlers, and passes bridge messages
 * to the shell's router. Each object holds a reference to itself in alive_ until its widget is
 * destroyed. The window's destroy handler then releases the web view and tells it, through
 * widget_destroyed, that its widget is gone.
 */
#include "shell/gtk/gtk_window.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "config/built_in_pages.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/main_frame_navigation.h"
#include "shell/gtk/permission_kind.h"
#include "shell/gtk/pixbuf.h"
#include "shell/gtk/x11_time.h"
#include "shell/page_bridge.h"
#include "shell/shell_scripts.h"

namespace corvela::gtk {

namespace {

// Used for whichever maximum the settings leave unset. A window given only max_width 800 gets a
// 800 by 32767 limit, so its height stays in effect unbounded.
constexpr int kNoMaximum = 32767;  // the largest size X11 accepts

// Adds a single CSS rule for the window node to this widget's style context only, at application
// priority. Alpha is scaled from 0–255 to 0–1 with four decimals: alpha 128 prints as 0.5020, and
// alpha 255 as 1.0000. The longest possible rule is well under the 128-byte buffer.
void set_background(GtkWidget* widget, const Color& color) {
    // The style context keeps its own reference to the provider, so the provider outlives this
    // local owner when the function returns.
    auto css = adopt(gtk_css_provider_new());
    char rule[128];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%u,%u,%u,%.4f); }",
                  unsigned(color.red), unsigned(color.green), unsigned(color.blue),
                  color.alpha / 255.0);
    gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Each 0–255 channel is divided by 255 into GDK's 0–1 range: 255 becomes 1.0 and 51 becomes 0.2.
GdkRGBA rgba(const Color& color) {
    return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

// The engine's URI getters can return null, for example before any load, so null gives an empty
// result without Url::parse being called.
std::optional<Url> parse_uri(const char* uri) {
    if (uri == nullptr) return std::nullopt;
    return Url::parse(uri);
}

// An engine window for a popup the new-window handler allowed. The shell does not manage
// it: it lives until the page closes it or the user does.
GtkWidget* open_engine_popup(WebKitWebView* opener) {
    // The engine expects the widget returned from "create" to be related to the opener, which is
    // why the view is made this way and not with a plain constructor.
    GtkWidget* view = webkit_web_view_new_with_related_view(opener);
    // The toplevel is only made once the engine says the popup is ready. Its size comes from the
    // geometry the page asked for, and each side that is 0 or less falls back separately:
    // window.open with width=400 and no height gives 400 by 600.
    g_signal_connect(view, "ready-to-show", to_callback([](WebKitWebView* popup, gpointer) {
                         GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                         GdkRectangle geometry{0, 0, 0, 0};
                         webkit_window_properties_get_geometry(
                             webkit_web_view_get_window_properties(popup), &geometry);
                         gtk_window_set_default_size(GTK_WINDOW(window),
                                                     geometry.width > 0 ? geometry.width : 800,
                                                     geometry.height > 0 ? geometry.height : 600);
                         gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
                         gtk_widget_show_all(window);
                     }),
                     nullptr);
    // If the page closes before ready-to-show, the popup has no window yet and get_toplevel
    // returns the view itself. In that case only the view is destroyed.
    g_signal_connect(view, "close", to_callback([](WebKitWebView* popup, gpointer) {
                         GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
                         gtk_widget_destroy(GTK_IS_WINDOW(window) ? window : GTK_WIDGET(popup));
                     }),
                     nullptr);
    return view;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// GtkShellWindow

GtkShellWindow::GtkShellWindow(std::shared_ptr<GtkShell> shell, std::string label)
    : shell_(shell), loop_(shell->loop()), label_(std::move(label)) {}

// On the loop thread the operation runs at once, and a destroyed window is reported as an error.
// From any other thread the operation is posted, and success means only that it was queued: if the
// window is gone by the time it runs, it is skipped without a report. The captured self keeps this
// object alive until the posted task has run.
Status GtkShellWindow::on_loop(std::function<void(GtkWindow*)> operation) {
    if (loop_.is_loop_thread()) {
        if (window_ == nullptr) return Err("the window is gone");
        operation(window_);
        return {};
    }
    auto self = shared_from_this();
    bool posted = loop_.post([self, operation = std::move(operation)] {
        if (self->window_ != nullptr) operation(self->window_);
    });
    if (!posted) return Err("the event loop has ended");
    return {};
}

Status GtkShellWindow::show() {
    return on_loop([](GtkWindow* window) { gtk_widget_show(GTK_WIDGET(window)); });
}

Status GtkShellWindow::maximize() {
    return on_loop(gtk_window_maximize);
}

Status GtkShellWindow::focus() {
    return on_loop(
        [](GtkWindow* window) { gtk_window_present_with_time(window, server_time(window)); });
}

Status GtkShellWindow::set_title(std::string title) {
    return on_loop([title = std::move(title)](GtkWindow* window) {
        gtk_window_set_title(window, title.c_str());
    });
}

// The icon is checked and converted on the calling thread, so a size mismatch is reported to the
// caller instead of being lost in the posted task. The shared owner drops the pixbuf after the
// last copy of the lambda is gone.
Status GtkShellWindow::set_icon(IconImage icon) {
    auto pixbuf = pixbuf_from_icon(icon);
    if (!pixbuf) return Err("the icon's size does not match its pixels");
    auto shared = std::shared_ptr<GdkPixbuf>(pixbuf.release(), GObjectUnref());
    return on_loop([shared](GtkWindow* window) { gtk_window_set_icon(window, shared.get()); });
}

// Destroying the widget fires its "destroy" signal, and on_destroyed carries out the rest of the
// teardown.
Status GtkShellWindow::destroy() {
    return on_loop([](GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); });
}

// The lock is needed because on_destroyed clears webview_ on the loop thread while other threads
// may read it. After the window is destroyed this returns null.
std::shared_ptr<WebView> GtkShellWindow::webview() const {
    std::lock_guard lock(webview_mutex_);
    return webview_;
}

std::shared_ptr<Shell> GtkShellWindow::shell() const {
    return shell_.lock();
}

// Runs on the loop thread with the widget from GtkShellWebView::create. Setting alive_ keeps this
// object alive for as long as its GTK window exists, even after every other owner lets go.
void GtkShellWindow::create(const WindowBuilder& builder, GtkWidget* view,
                            std::shared_ptr<GtkShellWebView> webview) {
    const WindowSettings& s = builder.settings;
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = GTK_WINDOW(widget);
    alive_ = shared_from_this();
    {
        std::lock_guard lock(webview_mutex_);
        webview_ = std::move(webview);
    }

    gtk_window_set_title(window_, s.title.c_str());
    gtk_window_set_default_size(window_, int(s.width), int(s.height));
    // Zero-filled so that GTK reads only the fields flagged in mask. A min_width of 300 with no
    // min_height gives a minimum of 300 by 0.
    GdkGeometry hints{};
    int mask = 0;
    if (s.min_width || s.min_height) {
        hints.min_width = int(s.min_width.value_or(0));
        hints.min_height = int(s.min_height.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (s.max_width || s.max_height) {
        hints.max_width = int(s.max_width.value_or(kNoMaximum));
        hints.max_height = int(s.max_height.value_or(kNoMaximum));
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask != 0) gtk_window_set_geometry_hints(window_, nullptr, &hints, GdkWindowHints(mask));
    gtk_window_set_resizable(window_, s.resizable);
    gtk_window_set_decorated(window_, s.decorations);
    gtk_window_set_deletable(window_, s.closable);
    gtk_window_set_skip_taskbar_hint(window_, s.skip_taskbar);
    gtk_window_set_keep_above(window_, s.always_on_top);
    gtk_window_set_keep_below(window_, s.always_on_bottom);
    gtk_window_set_accept_focus(window_, s.focusable);
    gtk_window_set_focus_on_map(window_, s.focus);
    if (s.visible_on_all_workspaces) gtk_window_stick(window_);
    // A position is used only when both x and y are given. Otherwise centring applies if
    // requested, and a lone x or y is ignored.
    if (s.x && s.y) {
        gtk_window_move(window_, int(*s.x), int(*s.y));
    } else if (s.center) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    // The window is made transient only when the parent label names a live GtkShellWindow that
    // still has a widget. Any other case leaves the window without a parent and reports nothing.
    if (s.parent) {
        if (auto shell = shell_.lock()) {
            auto parent = std::dynamic_pointer_cast<GtkShellWindow>(shell->find_window(*s.parent));
            if (parent && parent->widget()) gtk_window_set_transient_for(window_, parent->widget());
        }
    }
    if (builder.own_icon) {
        if (auto pixbuf = pixbuf_from_icon(*builder.own_icon)) {
            gtk_window_set_icon(window_, pixbuf.get());
        }
    }
    if (s.background_color) set_background(widget, *s.background_color);
    if (s.maximized) gtk_window_maximize(window_);
    if (s.fullscreen) gtk_window_fullscreen(window_);

    // The view is added and the signals are connected before the window is shown. That way the
    // first configure and focus events on mapping already reach emit.
    gtk_container_add(GTK_CONTAINER(widget), view);
    gtk_widget_show(view);
    connect_signals();
    if (s.visible) {
        gtk_widget_show(widget);
        if (s.focus) gtk_window_present(window_);
    }
}

void GtkShellWindow::connect_signals() {
    g_signal_connect(window_, "delete-event",
                     to_callback([](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         return static_cast<GtkShellWindow*>(self)->on_delete();
                     }),
                     this);
    g_signal_connect(window_, "destroy", to_callback([](GtkWidget*, gpointer self) {
                         static_cast<GtkShellWindow*>(self)->on_destroyed();
                     }),
                     this);
    // Moved and Resized are each sent only when their own values change from those last seen, so a
    // pure move sends Moved alone. Returning FALSE lets GTK's default handling go on.
    g_signal_connect(
        window_, "configure-event",
        to_callback([](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
            auto* self = static_cast<GtkShellWindow*>(data);
            if (event->x != self->last_x_ || event->y != self->last_y_) {
                self->last_x_ = event->x;
                self->last_y_ = event->y;
                self->emit(WindowEventKind::Moved);
            }
            if (event->width != self->last_width_ || event->height != self->last_height_) {
                self->last_width_ = event->width;
                self->last_height_ = event->height;
                self->emit(WindowEventKind::Resized);
            }
            return FALSE;
        }),
        this);
    // FALSE lets the default focus handling go on; the event only reports the change.
    g_signal_connect(window_, "focus-in-event",
                     to_callback([](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<GtkShellWindow*>(self)->emit(WindowEventKind::Focused);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window_, "focus-out-event",
                     to_callback([](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<GtkShellWindow*>(self)->emit(WindowEventKind::Unfocused);
                         return FALSE;
                     }),
                     this);
}

// If the shell is already gone, the event is dropped without a report.
void GtkShellWindow::emit(WindowEventKind kind) {
    WindowEvent event(kind);
    if (auto shell = shell_.lock()) shell->emit_window_event(shared_from_this(), event);
}

// The shell's listeners run inside emit_window_event, so close_cancelled is read after they have
// answered. Returning TRUE from delete-event stops GTK from destroying the window.
bool GtkShellWindow::on_delete() {
    WindowEvent event(WindowEventKind::CloseRequested);
    if (auto shell = shell_.lock()) shell->emit_window_event(shared_from_this(), event);
    return event.close_cancelled();
}

// The order matters. Destroyed is sent first, and then every handler with this as data is
// disconnected so no later signal reaches a half-torn object. The web view is taken under the lock
// but told outside it, and the shell forgets the label last.
void GtkShellWindow::on_destroyed() {
    auto keep = std::move(alive_);  // this object outlives the rest of this function
    emit(WindowEventKind::Destroyed);
    g_signal_handlers_disconnect_by_data(window_, this);
    window_ = nullptr;
    std::shared_ptr<GtkShellWebView> view;
    {
        std::lock_guard lock(webview_mutex_);
        view = std::move(webview_);
    }
    if (view) view->widget_destroyed();
    if (auto shell = shell_.lock()) shell->forget_window(label_);
}

// ---------------------------------------------------------------------------------------
// GtkShellWebView

GtkShellWebView::GtkShellWebView(std::shared_ptr<GtkShell> shell, std::string label,
                                 const WindowBuilder& builder)
    : shell_(shell),
      loop_(shell->loop()),
      label_(std::move(label)),
      page_load_(builder.page_load),
      navigation_(builder.navigation),
      new_window_(builder.new_window),
      permission_request_(builder.permission_request) {}

// shell_ must still lock here, because its result is used without a check. Scripts, the bridge
// handler and the settings are all fixed before the view is built from them.
GtkWidget* GtkShellWebView::create(WebKitWebContext* context, const WindowBuilder& builder) {
    auto shell = shell_.lock();
    const WindowSettings& s = builder.settings;
    auto content = adopt(webkit_user_content_manager_new());
    // Every script runs at document start. top_frame_only picks either the top frame alone or
    // every frame. The content manager keeps its own reference, so the unref only balances the one
    // from webkit_user_script_new.
    auto add_script = [&](const std::string& source, bool top_frame_only) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(),
                                   top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                  : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    };
    // The shell's own scripts first, then the components', then the window's.
    for (const auto& script :
         shell_page_scripts(shell->settings().app.security, shell->bridge_key())) {
        add_script(script.source, script.main_frame_only);
    }
    for (const auto& script : shell->component_scripts()) {
        add_script(script.source, script.main_frame_only);
    }
    for (const auto& script : builder.init_scripts) {
        add_script(script.source, script.main_frame_only);
    }
    // The name registered here is the detail of the signal connected in connect_signals; the two
    // must match, or no message arrives.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), std::string(kBridgeHandlerName).c_str(), nullptr);

    auto settings = adopt(webkit_settings_new());
    // Developer tools stay off unless the settings turn them on.
    webkit_settings_set_enable_developer_extras(settings.get(), s.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings.get(), !s.javascript_disabled);
    // Popups reach the new-window handler, which decides them, rather than being blocked.
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
    // Media streams are allowed here so that camera and microphone requests reach
    // on_permission_request, where the handlers decide them.
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    if (s.user_agent) webkit_settings_set_user_agent(settings.get(), s.user_agent->c_str());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content.get(), "settings",
                                         settings.get(), nullptr));
    if (s.background_color) {
        GdkRGBA color = rgba(*s.background_color);
        webkit_web_view_set_background_color(view_, &color);
    }
    // Released in widget_destroyed, which keeps this object alive for as long as the widget may
    // still call back into it.
    alive_ = shared_from_this();
    connect_signals(content.get());
    return GTK_WIDGET(view_);
}

// For App URLs the leading slashes are stripped, so "/index.html", "//index.html" and "index.html"
// all become the built-in origin followed by "/index.html", and an empty path becomes the origin
// followed by "/". A Url-kind URL with no value gives an empty address, and nothing is loaded.
void GtkShellWebView::load(const WindowUrl& url) {
    std::string address;
    if (url.kind == WindowUrl::Kind::App) {
        std::string_view path = url.app_path;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        address = std::string(kBuiltInOrigin) + "/" + std::string(path);
    } else if (url.url) {
        address = url.url->href();
    }
    if (!address.empty()) webkit_web_view_load_uri(view_, address.c_str());
}

// Called from the window's on_destroyed. Every handler connected with this as data, on the view
// and on its content manager, is disconnected so no engine callback reaches this object
// afterwards. Moving alive_ into a local means that any destruction of this object waits until the
// function returns.
void GtkShellWebView::widget_destroyed() {
    auto keep = std::move(alive_);
    if (view_ != nullptr) {
        g_signal_handlers_disconnect_by_data(view_, this);
        if (auto* content = webkit_web_view_get_user_content_manager(view_)) {
            g_signal_handlers_disconnect_by_data(content, this);
        }
    }
    view_ = nullptr;
}

// The widget is read on the loop thread while the caller waits. The captured shared_ptr keeps this
// object alive in the task, and the const cast is needed only because shared_from_this on a const
// object yields a pointer to const.
Result<Url> GtkShellWebView::current_url() const {
    auto self = std::const_pointer_cast<GtkShellWebView>(shared_from_this());
    return loop_.post_and_wait<Url>([self]() -> Result<Url> {
        if (self->view_ == nullptr) return Err("the web view is gone");
        const char* uri = webkit_web_view_get_uri(self->view_);
        auto url = parse_uri(uri);
        if (!url) return Err("the page's address does not parse");
        return *url;
    });
}

// Entries are keyed by the exact origin string and kind. Default removes an entry rather than
// storing it, so the map only ever holds Allow or Deny. The mutex guards against callers off the
// loop thread racing the permission handlers.
Status GtkShellWebView::set_permission_state(std::string origin, PermissionKind kind,
                                             PermissionAnswer state) {
    std::lock_guard lock(permissions_mutex_);
    if (state == PermissionAnswer::Default) {
        permissions_.erase({origin, kind});
    } else {
        permissions_[{std::move(origin), kind}] = state;
    }
    return {};
}

// Looks up the origin by exact string match and gives an empty result when nothing is stored for
// that origin and kind.
std::optional<PermissionAnswer> GtkShellWebView::stored_permission(const std::string& origin,
                                                                   PermissionKind kind) const {
    std::lock_guard lock(permissions_mutex_);
    auto found = permissions_.find({origin, kind});
    if (found == permissions_.end()) return std::nullopt;
    return found->second;
}

// Every handler gets this as its data, which is what lets widget_destroyed remove them all by data
// alone.
void GtkShellWebView::connect_signals(WebKitUserContentManager* content) {
    g_signal_connect(view_, "load-changed",
                     to_callback([](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         static_cast<GtkShellWebView*>(self)->on_load_changed(event);
                     }),
                     this);
    g_signal_connect(view_, "decide-policy",
                     to_callback([](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                         return static_cast<GtkShellWebView*>(self)->on_decide_policy(decision,
                                                                                      type);
                     }),
                     this);
    g_signal_connect(view_, "load-failed",
                     to_callback([](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                    gpointer self) -> gboolean {
                         return static_cast<GtkShellWebView*>(self)->on_load_failed(uri, error);
                     }),
                     this);
    g_signal_connect(view_, "create",
                     to_callback([](WebKitWebView*, WebKitNavigationAction* action,
                                    gpointer self) -> GtkWidget* {
                         return static_cast<GtkShellWebView*>(self)->on_create(action);
                     }),
                     this);
    g_signal_connect(view_, "permission-request",
                     to_callback([](WebKitWebView*, WebKitPermissionRequest* request,
                                    gpointer self) -> gboolean {
                         return static_cast<GtkShellWebView*>(self)->on_permission_request(request);
                     }),
                     this);
    g_signal_connect(
        view_, "query-permission-state",
        to_callback(
            [](WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self) -> gboolean {
                return static_cast<GtkShellWebView*>(self)->on_query_permission_state(query);
            }),
        this);
    const std::string signal =
        "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
    g_signal_connect(content, signal.c_str(),
                     to_callback([](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
                         static_cast<GtkShellWebView*>(self)->on_bridge_message(value, reply);
                         return TRUE;
                     }),
                     this);
}

// Only Started and Finished are reported; redirect and commit events are dropped. The handler runs
// only while the shell still finds a web view under this label, so nothing is reported after the
// shell has forgotten the window.
void GtkShellWebView::on_load_changed(WebKitLoadEvent event) {
    LoadStage stage;
    if (event == WEBKIT_LOAD_STARTED) {
        stage = LoadStage::Started;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        stage = LoadStage::Finished;
    } else {
        return;
    }
    if (!page_load_) return;
    auto url = parse_uri(webkit_web_view_get_uri(view_));
    auto shell = shell_.lock();
    if (!url || !shell || !shell->find_webview(label_)) return;
    page_load_(shared_from_this(), *url, stage);
}

// Returning FALSE leaves the decision to the engine's default. Returning TRUE means the decision
// was settled here. For example, when a main-frame response's address is refused by navigation_,
// the decision is ignored and that load stops.
gboolean GtkShellWebView::on_decide_policy(WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // New windows are decided in "create", which every popup reaches.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Navigation actions may be an iframe's: the handler is asked at the main frame's own
    // points instead (see main_frame_navigation.h).
    if (!navigation_) return FALSE;
    auto address = main_frame_response_address(decision, type);
    if (!address) return FALSE;
    auto target = parse_uri(address->c_str());
    if (!target) return FALSE;  // an address that does not parse proceeds
    if (navigation_(*target)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// TRUE is returned only for an unshowable load whose address parses and which navigation_ refuses.
// That suppresses the engine's error page. Every other failure, including one with no navigation
// handler, gets the engine's usual handling.
gboolean GtkShellWebView::on_load_failed(const char* uri, GError* error) {
    if (!navigation_ || !is_unshowable_load(error)) return FALSE;
    auto target = parse_uri(uri);
    if (!target || navigation_(*target)) return FALSE;
    // Handed elsewhere: the page stays as it was, without the engine's error page.
    return TRUE;
}

// Returning null tells the engine no window opens. Without a new-window handler every popup is
// allowed, and only an explicit Deny refuses one.
GtkWidget* GtkShellWebView::on_create(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // window.open('') asks for an empty address, which opens about:blank.
    auto target = parse_uri(uri == nullptr || *uri == '\0' ? "about:blank" : uri);
    if (!target) return nullptr;
    if (new_window_ && new_window_(*target) == NewWindowAnswer::Deny) return nullptr;
    return open_engine_popup(view_);
}

// The handler answers first, and it is asked only while the shell still knows this web view. If it
// leaves Default and the kind is not Other, the stored answer for the current page's origin is
// used. If the answer is still Default, FALSE leaves the request to the engine.
gboolean GtkShellWebView::on_permission_request(WebKitPermissionRequest* request) {
    const PermissionKind kind = permission_kind(request);
    auto shell = shell_.lock();
    auto self = shell ? shell->find_webview(label_) : nullptr;
    PermissionAnswer answer = PermissionAnswer::Default;
    if (self && permission_request_) answer = permission_request_(self, kind);
    if (answer == PermissionAnswer::Default && kind != PermissionKind::Other) {
        if (auto page = parse_uri(webkit_web_view_get_uri(view_))) {
            answer = stored_permission(page->origin(), kind).value_or(PermissionAnswer::Default);
        }
    }
    switch (answer) {
        case PermissionAnswer::Allow:
            webkit_permission_request_allow(request);
            return TRUE;
        case PermissionAnswer::Deny:
            webkit_permission_request_deny(request);
            return TRUE;
        case PermissionAnswer::Default:
            break;
    }
    return FALSE;
}

// A permission name with no kind, a missing origin, or nothing stored all give FALSE, and the
// engine answers by itself. Since the store holds only Allow or Deny, anything other than Allow
// maps to denied.
gboolean GtkShellWebView::on_query_permission_state(WebKitPermissionStateQuery* query) {
    auto kind = permission_kind(webkit_permission_state_query_get_name(query));
    if (!kind) return FALSE;
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    // The string from webkit_security_origin_to_string is owned and freed by GCharPtr.
    GCharPtr text(origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr);
    if (!text) return FALSE;
    auto state = stored_permission(text.get(), *kind);
    if (!state) return FALSE;
    webkit_permission_state_query_finish(query, *state == PermissionAnswer::Allow
                                                    ? WEBKIT_PERMISSION_STATE_GRANTED
                                                    : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

namespace {

// The engine's reply object and the script context it answers in, released on the loop
// thread whichever thread lets go of them last.
struct EngineReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

}  // namespace

// The reply and its script context are referenced here, because the command may be answered later
// and from another thread. The custom deleter posts the release to the loop thread, and the reply
// itself is also sent from there. A message that is not a string, or whose key fails to match, is
// refused straight away. Otherwise the command is routed with the window's label, empty if the
// window is gone, and the page address, null if it does not parse.
void GtkShellWebView::on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    auto shell = shell_.lock();
    if (!shell) return;
    GtkEventLoop* loop = &loop_;
    auto engine = std::shared_ptr<EngineReply>(
        new EngineReply{webkit_script_message_reply_ref(reply),
                        JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))},
        [loop](EngineReply* held) {
            auto release = [held] {
                webkit_script_message_reply_unref(held->reply);
                g_object_unref(held->context);
                delete held;
            };
            // Once the loop has ended the process ends with it: nothing is left to release.
            (void)loop->post(release);
        });
    // The reply text is built on whichever thread settles the answer, and the JavaScript value is
    // made on the loop thread. Capturing engine keeps the reply object alive until that posted
    // task has run.
    PageReply answer([loop, engine](Result<nlohmann::json> result) {
        std::string text = bridge_reply_text(result);
        loop->post([engine, text = std::move(text)] {
            JSCValue* reply_value = jsc_value_new_string(engine->context, text.c_str());
            webkit_script_message_reply_return_value(engine->reply, reply_value);
            g_object_unref(reply_value);
        });
    });

    if (!jsc_value_is_string(value)) {
        answer.reject("the command bridge refused a malformed message");
        return;
    }
    GCharPtr text(jsc_value_to_string(value));
    auto message = parse_bridge_message(text.get());
    if (!message || !bridge_key_matches(shell->bridge_key(), message->key)) {
        // Only the top frame's bridge holds the key; anything else is not a page command.
        answer.reject("the command bridge refused a message without its key");
        return;
    }
    auto page = parse_uri(webkit_web_view_get_uri(view_));
    auto window = window_.lock();
    const std::string window_label = window ? window->label() : std::string();
    PageCommandCall call{std::move(message->command), std::move(message->args),
                         shared_from_this(),          shell,
                         std::move(answer),           {}};
    shell->router().route(std::move(call), window_label, page ? &*page : nullptr);
}

}  // namespace corvela::gtk
