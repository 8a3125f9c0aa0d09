// Windows with a web view each, created by label on the loop thread.

#include <gdk/gdkx.h>

#include <cmath>

#include "platform/linux/loop_tasks.h"
#include "platform/linux/paint_trace.h"
#include "platform/linux/shell_state.h"
#include "platform/shell.h"

namespace zeb {

using gtk::shell;
using gtk::ShellWindow;

namespace gtk {

ShellWindow* find_window(const std::string& label) {
    auto it = shell().windows.find(label);
    return it == shell().windows.end() ? nullptr : it->second.get();
}

GtkWindow* find_native_window(NativeWindow native) {
    for (auto& [label, w] : shell().windows) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
        if (gdk && GDK_WINDOW_XID(gdk) == native) return w->window;
    }
    return nullptr;
}

unsigned long last_request_serial() {
    return XNextRequest(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())) - 1;
}

void set_window_size(ShellWindow& w, int width, int height) {
    if (!w.options.resizable) {
        w.geometry.min_width = w.geometry.max_width = width;
        w.geometry.min_height = w.geometry.max_height = height;
        w.hints = GdkWindowHints(w.hints | GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
        gtk_window_set_geometry_hints(w.window, nullptr, &w.geometry, w.hints);
    }
    gtk_window_resize(w.window, width, height);
}

void set_user_position(ShellWindow& w) {
    w.hints = GdkWindowHints(w.hints | GDK_HINT_USER_POS);
    gtk_window_set_geometry_hints(w.window, nullptr, &w.geometry, w.hints);
}

}  // namespace gtk

namespace {

int logical(double units) {
    return std::max(1, static_cast<int>(std::lround(units)));
}

void add_init_script(WebKitUserContentManager* manager, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

WebKitWebView* new_web_view(const WindowOptions& options) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    gtk::attach_command_channel(manager, options.label);
    if (!options.init_script.empty()) add_init_script(manager, options.init_script);
    // Related to the anchor: every page shares its web process.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                              gtk::process_anchor(), "user-content-manager",
                                              manager, "settings", gtk::web_settings(), nullptr));
    gtk::attach_paint_trace(manager, view, options.label);
    g_object_unref(manager);
    gtk::restrict_navigation(view);
    if (options.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    if (!gtk::developer_tools_enabled()) {
        g_signal_connect(view, "context-menu", G_CALLBACK(+[] { return TRUE; }), nullptr);
    }
    return view;
}

void apply_window_options(GtkWindow* window, const WindowOptions& o, GtkWindow* owner) {
    gtk_window_set_title(window, o.title.c_str());
    if (o.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window), rgba);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
    gtk_window_set_decorated(window, o.decorations);
    gtk_window_set_keep_above(window, o.always_on_top);
    gtk_window_set_accept_focus(window, o.focused);
    gtk_window_set_focus_on_map(window, o.focused);
    gtk_window_set_skip_taskbar_hint(window, o.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, o.skip_taskbar);
    if (o.all_workspaces) gtk_window_stick(window);
    if (owner) gtk_window_set_transient_for(window, owner);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* w = static_cast<ShellWindow*>(data);
    if (w->options.on_page_loaded) w->options.on_page_loaded(w->options.label);
}

// Loads the window's page again, once WebKit has finished with the process that ended.
gboolean reload_page(gpointer data) {
    auto* view = WEBKIT_WEB_VIEW(data);
    for (auto& [label, w] : shell().windows) {
        if (w->view != view) continue;
        std::string uri = std::string(gtk::kPageOrigin) + w->options.page;
        webkit_web_view_load_uri(view, uri.c_str());
    }
    return G_SOURCE_REMOVE;
}

// The page's web process ended (a crash, or it was killed): the window stays and its page is
// loaded anew in a new process, from an idle callback rather than inside the signal.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    if (w->options.on_page_lost) w->options.on_page_lost(w->options.label);
    g_idle_add_full(G_PRIORITY_DEFAULT, reload_page, g_object_ref(view), g_object_unref);
}

// The X server reports the window's geometry: requests it had processed when it sent the
// report have their answer, whatever the window manager made of them.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != ConfigureNotify) return GDK_FILTER_CONTINUE;
    auto* w = static_cast<ShellWindow*>(data);
    unsigned long processed = event->xconfigure.serial;
    if (w->requested_position && processed >= w->requested_position->serial) {
        w->requested_position.reset();
    }
    if (w->requested_size && processed >= w->requested_size->serial) w->requested_size.reset();
    return GDK_FILTER_CONTINUE;
}

// The user closed the window. The last one closed ends the loop with 0.
void on_destroyed(GtkWidget*, gpointer data) {
    auto label = static_cast<ShellWindow*>(data)->options.label;
    auto& s = shell();
    {
        std::lock_guard lock(s.known_mutex);
        s.known.erase(label);
    }
    s.windows.erase(label);
    if (s.windows.empty() && s.running) {
        s.exit_code = 0;
        g_main_loop_quit(s.loop);
    }
}

Failure create_on_loop(const WindowOptions& options) {
    auto& s = shell();
    if (s.windows.contains(options.label)) return "a window labelled " + options.label + " exists";
    GtkWindow* owner = nullptr;
    if (options.owner) {
        ShellWindow* o = gtk::find_window(*options.owner);
        if (!o) return "no window labelled " + *options.owner;
        owner = o->window;
    }
    gtk::install_default_icon();
    auto record = std::make_unique<ShellWindow>();
    record->options = options;
    record->view = new_web_view(options);
    record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_window_options(record->window, options, owner);
    gtk::set_window_size(*record, logical(options.width), logical(options.height));
    gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->view));
    gtk_widget_show(GTK_WIDGET(record->view));
    g_signal_connect(record->view, "load-changed", G_CALLBACK(on_load_changed), record.get());
    g_signal_connect(record->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     record.get());
    g_signal_connect(record->window, "destroy", G_CALLBACK(on_destroyed), record.get());
    gtk_widget_realize(GTK_WIDGET(record->window));

    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(record->window));
    gdk_window_add_filter(gdk, on_x_event, record.get());
    NativeWindow native = GDK_WINDOW_XID(gdk);
    std::string uri = std::string(gtk::kPageOrigin) + options.page;
    webkit_web_view_load_uri(record->view, uri.c_str());
    if (options.visible) gtk_widget_show(GTK_WIDGET(record->window));
    {
        std::lock_guard lock(s.known_mutex);
        s.known[options.label] = native;
    }
    s.windows[options.label] = std::move(record);
    return std::nullopt;
}

}  // namespace

Failure shell_create_window(const WindowOptions& options) {
    return gtk::call_on_loop<Failure>([options] { return create_on_loop(options); },
                                      "the event loop has ended");
}

bool shell_has_window(const std::string& label) {
    auto& s = shell();
    std::lock_guard lock(s.known_mutex);
    return s.known.contains(label);
}

std::optional<NativeWindow> shell_native_window(const std::string& label) {
    auto& s = shell();
    std::lock_guard lock(s.known_mutex);
    auto it = s.known.find(label);
    if (it == s.known.end()) return std::nullopt;
    return it->second;
}

}  // namespace zeb
