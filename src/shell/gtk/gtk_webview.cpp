#include "shell/gtk/gtk_webview.h"

#include <gtk/gtk.h>

#include "config/built_in_pages.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/main_frame_filter.h"
#include "shell/gtk/main_frame_navigation.h"
#include "shell/gtk/permission_kind.h"
#include "shell/main_frame_rules.h"
#include "shell/page_bridge.h"
#include "shell/shell_scripts.h"

namespace corvela::gtk {

namespace {

GdkRGBA rgba(const Color& color) {
    return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

std::optional<Url> parse_uri(const char* uri) {
    if (uri == nullptr) return std::nullopt;
    return Url::parse(uri);
}

// A failed main-frame load's address, handed to the navigation handler. After a redirect
// the engine names the address the load started from, an on-site one; the address it was
// sent on to, the one that failed (stopped by the rule list, or one the engine cannot show),
// showed only as the frame's address while the load went on, so those are asked too,
// newest first. True when one was handed elsewhere.
bool hand_over_failed_load(const NavigationHandler& navigation, const char* failed_uri,
                           const std::vector<std::string>& later_uris) {
    if (!navigation) return false;
    if (auto target = parse_uri(failed_uri); target && !navigation(*target)) return true;
    for (auto uri = later_uris.rbegin(); uri != later_uris.rend(); ++uri) {
        if (auto target = parse_uri(uri->c_str()); target && !navigation(*target)) return true;
    }
    return false;
}

// An engine window for a popup the new-window handler allowed. The shell does not manage
// it: it lives until the page closes it or the user does. It shares the opener's rule list,
// so a page of another site cannot load there either; such an address goes to the system
// as it would from the main window.
GtkWidget* open_engine_popup(WebKitWebView* opener, const NavigationHandler& navigation) {
    GtkWidget* view = webkit_web_view_new_with_related_view(opener);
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
    g_signal_connect(view, "close", to_callback([](WebKitWebView* popup, gpointer) {
                         GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
                         gtk_widget_destroy(GTK_IS_WINDOW(window) ? window : GTK_WIDGET(popup));
                     }),
                     nullptr);
    g_signal_connect_data(
        view, "load-failed",
        to_callback([](WebKitWebView* popup, WebKitLoadEvent, const char* uri, GError* error,
                       gpointer handler) -> gboolean {
            if (!is_blocked_by_rule_list(error)) return FALSE;
            return hand_over_failed_load(*static_cast<NavigationHandler*>(handler), uri, {});
        }),
        new NavigationHandler(navigation),
        [](gpointer handler, GClosure*) { delete static_cast<NavigationHandler*>(handler); },
        GConnectFlags(0));
    return view;
}

}  // namespace

GtkShellWebView::GtkShellWebView(std::shared_ptr<GtkShell> shell, std::string label,
                                 const WindowBuilder& builder)
    : shell_(shell),
      loop_(shell->loop()),
      label_(std::move(label)),
      page_load_(builder.page_load),
      navigation_(builder.navigation),
      new_window_(builder.new_window),
      permission_request_(builder.permission_request) {}

GtkWidget* GtkShellWebView::create(WebKitWebContext* context, const WindowBuilder& builder) {
    auto shell = shell_.lock();
    const WindowSettings& s = builder.settings;
    auto content = adopt(webkit_user_content_manager_new());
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
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), std::string(kBridgeHandlerName).c_str(), nullptr);

    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), s.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings.get(), !s.javascript_disabled);
    // Popups reach the new-window handler, which decides them, rather than being blocked.
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    disable_link_preconnect(settings.get());
    if (s.user_agent) webkit_settings_set_user_agent(settings.get(), s.user_agent->c_str());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content.get(), "settings",
                                         settings.get(), nullptr));
    if (s.background_color) {
        GdkRGBA color = rgba(*s.background_color);
        webkit_web_view_set_background_color(view_, &color);
    }
    alive_ = shared_from_this();
    connect_signals(content.get());
    if (builder.main_frame_only_hosts) {
        if (auto folder = shell->app_data_folder()) {
            filter_pending_ = true;
            std::weak_ptr<GtkShellWebView> weak = shared_from_this();
            install_main_frame_filter(content.get(), *folder / "webview" / "content-rules",
                                      main_frame_rule_list(*builder.main_frame_only_hosts),
                                      [weak](bool) {
                                          if (auto self = weak.lock()) self->filter_ready();
                                      });
        }
    }
    return GTK_WIDGET(view_);
}

void GtkShellWebView::filter_ready() {
    // Without the list (it could not be compiled) the response check still keeps other
    // sites' pages out of the window; the page is loaded either way.
    filter_pending_ = false;
    if (pending_load_) start_load(*std::exchange(pending_load_, std::nullopt));
}

void GtkShellWebView::load(const WindowUrl& url) {
    std::string address;
    if (url.kind == WindowUrl::Kind::App) {
        std::string_view path = url.app_path;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        address = std::string(kBuiltInOrigin) + "/" + std::string(path);
    } else if (url.url) {
        address = url.url->href();
    }
    if (address.empty()) return;
    if (filter_pending_) {
        pending_load_ = std::move(address);
        return;
    }
    start_load(address);
}

void GtkShellWebView::start_load(const std::string& address) {
    if (view_ == nullptr) return;
    // An address the program loads itself passes the same policy as the page's links: the
    // engine would otherwise connect to its host before any rule applies.
    if (navigation_) {
        if (auto target = parse_uri(address.c_str()); target && !navigation_(*target)) return;
    }
    webkit_web_view_load_uri(view_, address.c_str());
}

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

std::optional<PermissionAnswer> GtkShellWebView::stored_permission(const std::string& origin,
                                                                   PermissionKind kind) const {
    std::lock_guard lock(permissions_mutex_);
    auto found = permissions_.find({origin, kind});
    if (found == permissions_.end()) return std::nullopt;
    return found->second;
}

void GtkShellWebView::connect_signals(WebKitUserContentManager* content) {
    g_signal_connect(view_, "load-changed",
                     to_callback([](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         static_cast<GtkShellWebView*>(self)->on_load_changed(event);
                     }),
                     this);
    g_signal_connect(view_, "notify::uri",
                     to_callback([](WebKitWebView*, GParamSpec*, gpointer self) {
                         static_cast<GtkShellWebView*>(self)->on_uri_changed();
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

void GtkShellWebView::on_uri_changed() {
    const char* uri = webkit_web_view_get_uri(view_);
    // A handful is plenty: a redirect chain the engine follows is short, and the list is
    // cleared when a load ends.
    constexpr std::size_t kKept = 8;
    if (uri == nullptr) return;
    if (uris_during_load_.size() == kKept) uris_during_load_.erase(uris_during_load_.begin());
    uris_during_load_.emplace_back(uri);
}

void GtkShellWebView::on_load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_FINISHED) uris_during_load_.clear();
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

gboolean GtkShellWebView::on_load_failed(const char* uri, GError* error) {
    // The addresses this load passed through belong to it alone, however it ended.
    const auto passed = std::exchange(uris_during_load_, {});
    if (!is_unshowable_load(error)) return FALSE;
    // Handed elsewhere, the page stays as it was, without the engine's error page or a
    // history entry.
    return hand_over_failed_load(navigation_, uri, passed);
}

GtkWidget* GtkShellWebView::on_create(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // window.open('') asks for an empty address, which opens about:blank.
    auto target = parse_uri(uri == nullptr || *uri == '\0' ? "about:blank" : uri);
    if (!target) return nullptr;
    if (new_window_ && new_window_(*target) == NewWindowAnswer::Deny) return nullptr;
    return open_engine_popup(view_, navigation_);
}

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

gboolean GtkShellWebView::on_query_permission_state(WebKitPermissionStateQuery* query) {
    auto kind = permission_kind(webkit_permission_state_query_get_name(query));
    if (!kind) return FALSE;
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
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