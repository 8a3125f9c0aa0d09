// Windows with a web view each, created by label on the loop thread.

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "platform/common/loop_tasks.h"
#include "platform/common/shell_calls.h"
#include "platform/common/shell_state.h"
#include "platform/common/window_registry.h"
#include "platform/linux/shell_state.h"
#include "platform/linux/web_engine.h"
#include "platform/shell.h"

namespace zeb {

namespace gtk {

// Xlib hands out the serial its next request will carry, so the last one sent is one less: with
// 101 next, this returns 100. Call it directly after the change to be tracked, before other
// requests move the count on.
unsigned long last_request_serial() {
    return XNextRequest(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())) - 1;
}

void set_window_size(ShellWindow& w, int width, int height) {
    if (!w.options.resizable) {
        // The limits have to move along with the size: left at 300, they would hold a window asked
        // to be 400 wide at 300.
        w.geometry.min_width = w.geometry.max_width = width;
        w.geometry.min_height = w.geometry.max_height = height;
        // GTK replaces the whole set of hints on each call, so new flags are added to those kept
        // in the record; otherwise a resize would drop the user-position hint.
        w.hints = GdkWindowHints(w.hints | GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
        gtk_window_set_geometry_hints(w.window, nullptr, &w.geometry, w.hints);
    }
    gtk_window_resize(w.window, width, height);
}

void set_user_position(ShellWindow& w) {
    w.hints = GdkWindowHints(w.hints | GDK_HINT_USER_POS);
    // Passes the stored geometry again, so that minimum and maximum sizes set earlier stay in
    // force.
    gtk_window_set_geometry_hints(w.window, nullptr, &w.geometry, w.hints);
}

}  // namespace gtk

namespace {

int logical(double units) {
    return std::max(1, static_cast<int>(std::lround(units)));
}

// Loads the window's page again, once the engine has finished with the process that ended.
gboolean reload_page(gpointer data) {
    auto* view = GTK_WIDGET(data);
    for (const auto& label : window_labels()) {
        ShellWindow* w = find_window(label);
        if (w->view == view) gtk::loaded_web_engine().load_page(view, w->options.page);
    }
    return G_SOURCE_REMOVE;
}

// The window whose view it is; null once the window is gone.
ShellWindow* window_of(const std::string& label, GtkWidget* view) {
    // The label alone is not enough: remake_views may have put another view under it, and a late
    // signal from the old view must not count for the new page.
    ShellWindow* w = find_window(label);
    return w && w->view == view ? w : nullptr;
}

gtk::WebViewSetup view_setup(const WindowOptions& options) {
    gtk::WebViewSetup setup;
    setup.label = options.label;
    setup.init_script = options.init_script;
    setup.transparent = options.transparent;
    setup.on_loaded = [label = options.label](GtkWidget* view) {
        ShellWindow* w = window_of(label, view);
        if (w && w->options.on_page_loaded) w->options.on_page_loaded(label);
    };
    // The window stays and its page is loaded anew in a new process, from an idle callback
    // rather than inside the engine's signal.
    setup.on_process_ended = [label = options.label](GtkWidget* view) {
        ShellWindow* w = window_of(label, view);
        if (!w) return;
        if (w->options.on_page_lost) w->options.on_page_lost(label);
        g_idle_add_full(G_PRIORITY_DEFAULT, reload_page, g_object_ref(view), g_object_unref);
    };
    setup.on_command = page_command_answer(options.label);
    return setup;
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
    // content_protected is left alone: X11 has no way to keep a window out of screen capture,
    // as every client may read the screen.
    if (o.all_workspaces) gtk_window_stick(window);
    // Window managers keep a dock where it is placed; other windows they hold within the work
    // area, off the panels (mutter moves a fixed-size window of a monitor's size off its top bar).
    if (o.placed_exactly) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
    if (owner) gtk_window_set_transient_for(window, owner);
}

// GTK offers WM_TAKE_FOCUS on every window, and KWin counts a window that offers it among those
// to give the focus to: when the overlay gave up the focus, KWin gave it to the toolbar, which
// takes none, and no window had it. A window made without the focus offers only its input hint
// (while drawing on Wayland the overlay allows it, and the window manager sets the focus itself).
void offer_no_focus_protocol(GdkWindow* gdk) {
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    Window xid = GDK_WINDOW_XID(gdk);
    Atom take_focus =
        gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(gdk), "WM_TAKE_FOCUS");
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, xid, &protocols, &count)) return;
    std::vector<Atom> kept;
    std::ranges::copy_if(std::span(protocols, count), std::back_inserter(kept),
                         [take_focus](Atom a) { return a != take_focus; });
    XFree(protocols);
    XSetWMProtocols(display, xid, kept.data(), static_cast<int>(kept.size()));
}

// The X server reports the window's geometry: requests it had processed when it sent the
// report have their answer for a query, whatever the window manager made of them.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    const auto* event = static_cast<const XEvent*>(native);
    auto* w = static_cast<ShellWindow*>(data);
    if (event->type == MapNotify) gtk::wait_for_settled_geometry(*w);
    if (event->type != ConfigureNotify) return GDK_FILTER_CONTINUE;
    unsigned long processed = event->xconfigure.serial;
    if (w->requested_position && processed >= w->requested_position->serial) {
        w->requested_position.reset();
    }
    if (w->requested_size && processed >= w->requested_size->serial) w->requested_size.reset();
    gtk::wait_for_settled_geometry(*w);
    return GDK_FILTER_CONTINUE;
}

// The user closed the window.
void on_destroyed(GtkWidget*, gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    gtk::forget_placement(*w);
    window_closed(w->options.label);
}

Failure create_on_loop(const WindowOptions& options) {
    if (Failure failure = check_new_window(options)) return failure;
    const auto& engine = gtk::web_engine();
    if (!engine) return engine.error;
    const gtk::WebEngine& web = **engine.value;
    gtk::install_default_icon();
    auto record = std::make_shared<ShellWindow>();
    record->options = options;
    record->view = web.new_view(view_setup(options));
    record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    apply_window_options(record->window, options,
                         options.owner ? find_window(*options.owner)->window : nullptr);
    gtk::set_window_size(*record, logical(options.width), logical(options.height));
    gtk_container_add(GTK_CONTAINER(record->window), record->view);
    gtk_widget_show(record->view);
    g_signal_connect(record->window, "destroy", G_CALLBACK(on_destroyed), record.get());
    gtk_widget_realize(GTK_WIDGET(record->window));

    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(record->window));
    if (!options.focused) offer_no_focus_protocol(gdk);
    gdk_window_add_filter(gdk, on_x_event, record.get());
    web.load_page(record->view, options.page);
    if (options.visible) gtk_widget_show(GTK_WIDGET(record->window));
    keep_window(options.label, std::move(record));
    announce_window(options.label);
    return std::nullopt;
}

}  // namespace

namespace gtk {

void remake_views() {
    const WebEngine& web = loaded_web_engine();
    for (const auto& label : window_labels()) {
        ShellWindow* w = find_window(label);
        if (w->options.on_page_lost) w->options.on_page_lost(label);
        gtk_container_remove(GTK_CONTAINER(w->window), w->view);
        w->view = web.new_view(view_setup(w->options));
        gtk_container_add(GTK_CONTAINER(w->window), w->view);
        gtk_widget_show(w->view);
        web.load_page(w->view, w->options.page);
    }
}

}  // namespace gtk

Failure shell_create_window(const WindowOptions& options) {
    return loop::call_on_loop<Failure>([options] { return create_on_loop(options); },
                                       "the event loop has ended");
}

}  // namespace zeb
