#include "shell/gtk/gtk_window.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_webview.h"
#include "shell/gtk/pixbuf.h"
#include "shell/gtk/x11_time.h"

namespace corvela::gtk {

namespace {

constexpr int kNoMaximum = 32767;  // the largest size X11 accepts

void set_background(GtkWidget* widget, const Color& color) {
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

}  // namespace

GtkShellWindow::GtkShellWindow(std::shared_ptr<GtkShell> shell, std::string label)
    : shell_(shell), loop_(shell->loop()), label_(std::move(label)) {}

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

Status GtkShellWindow::set_icon(IconImage icon) {
    auto pixbuf = pixbuf_from_icon(icon);
    if (!pixbuf) return Err("the icon's size does not match its pixels");
    auto shared = std::shared_ptr<GdkPixbuf>(pixbuf.release(), GObjectUnref());
    return on_loop([shared](GtkWindow* window) { gtk_window_set_icon(window, shared.get()); });
}

Status GtkShellWindow::destroy() {
    return on_loop([](GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); });
}

std::shared_ptr<WebView> GtkShellWindow::webview() const {
    std::lock_guard lock(webview_mutex_);
    return webview_;
}

std::shared_ptr<Shell> GtkShellWindow::shell() const {
    return shell_.lock();
}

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
    if (s.x && s.y) {
        gtk_window_move(window_, int(*s.x), int(*s.y));
    } else if (s.center) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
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

void GtkShellWindow::emit(WindowEventKind kind) {
    WindowEvent event(kind);
    if (auto shell = shell_.lock()) shell->emit_window_event(shared_from_this(), event);
}

bool GtkShellWindow::on_delete() {
    WindowEvent event(WindowEventKind::CloseRequested);
    if (auto shell = shell_.lock()) shell->emit_window_event(shared_from_this(), event);
    return event.close_cancelled();
}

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

}  // namespace corvela::gtk
