// How our own windows stay on top and let the pointer through, on the loop thread.

#include <gdk/gdkx.h>

#include "platform/linux/shell_state.h"
#include "platform/linux/window_keys.h"
#include "platform/system.h"

namespace zeb {

namespace {

// An empty input shape lets the pointer through to the windows below; none restores it.
void set_input_shape(GtkWindow* window, bool through) {
    cairo_region_t* nothing = through ? cairo_region_create() : nullptr;
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nothing);
    if (nothing) cairo_region_destroy(nothing);
}

// Keep-above puts the window in the window manager's top layer; the raise puts it on top of the
// others there.
void keep_on_top(GtkWindow* w) {
    gtk_window_set_keep_above(w, TRUE);
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gdk);
}

gboolean on_window_key(GtkWidget*, GdkEventKey* key, gpointer) {
    auto event = key->type == GDK_KEY_PRESS ? KeyEvent::pressed : KeyEvent::released;
    return gtk::window_key(static_cast<uint8_t>(key->hardware_keycode),
                           static_cast<uint16_t>(key->state), event)
               ? TRUE
               : FALSE;
}

// Asks the window manager to activate the window as a pager would (_NET_ACTIVE_WINDOW with the
// pager's source): KWin gives a dock the focus only when a pager asks, never on the
// application's own request. It is asked only when the presenter turns drawing on.
void request_focus(GdkWindow* gdk) {
    GdkDisplay* display = gdk_window_get_display(gdk);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(gdk);
    event.xclient.message_type =
        gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the source: a pager
    event.xclient.data.l[1] = static_cast<long>(gdk_x11_get_server_time(gdk));
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(xdisplay);
}

// Wayland: global grabs reach only X11 windows with the focus, so while drawing the window takes
// the focus and its own key events carry the drawing keys. Afterwards the window is unmapped and
// mapped again without focus, so the compositor gives the focus back to the window before it.
void hold_keyboard(GtkWindow* w, bool hold) {
    constexpr const char* kConnected = "zeb-window-keys";
    if (hold) {
        if (!g_object_get_data(G_OBJECT(w), kConnected)) {
            g_object_set_data(G_OBJECT(w), kConnected, GINT_TO_POINTER(1));
            g_signal_connect(w, "key-press-event", G_CALLBACK(on_window_key), nullptr);
            g_signal_connect(w, "key-release-event", G_CALLBACK(on_window_key), nullptr);
        }
        gtk_window_set_accept_focus(w, TRUE);
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
        if (gdk && gtk_widget_get_visible(GTK_WIDGET(w))) request_focus(gdk);
        return;
    }
    bool had_focus = gtk_window_is_active(w);
    gtk_window_set_accept_focus(w, FALSE);
    if (had_focus && gtk_widget_get_visible(GTK_WIDGET(w))) {
        gtk_widget_hide(GTK_WIDGET(w));
        gtk_window_set_focus_on_map(w, FALSE);
        gtk_widget_show(GTK_WIDGET(w));
    }
}

}  // namespace

namespace gtk {

void show_topmost(GtkWindow* w) {
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_keep_above(w, TRUE);
    gtk_widget_show(GTK_WIDGET(w));
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gdk);
}

void set_click_through(GtkWindow* w, bool through) {
    set_input_shape(w, through);
    if (system_wayland_session()) {
        hold_keyboard(w, !through);
        // Mutter applies a new input shape only with the next frame of the window.
        gtk_widget_queue_draw(GTK_WIDGET(w));
    }
    keep_on_top(w);
}

}  // namespace gtk

}  // namespace zeb
