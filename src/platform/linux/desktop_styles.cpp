// The native styles of our own windows. The windows belong to GTK, so each change is handed to
// the loop thread, in call order with the shell's own operations.

#include "platform/desktop.h"
#include "platform/linux/loop_tasks.h"
#include "platform/linux/shell_state.h"

namespace zeb {

namespace gtk {

void set_click_through(GtkWindow* window, bool through) {
    // An empty input shape lets the pointer through to the windows below; none restores it.
    cairo_region_t* nothing = through ? cairo_region_create() : nullptr;
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nothing);
    if (nothing) cairo_region_destroy(nothing);
}

}  // namespace gtk

namespace {

template <class F>
void change_native(NativeWindow native, F change) {
    gtk::post_to_loop([native, change] {
        if (GtkWindow* window = gtk::find_native_window(native)) change(window);
    });
}

// Keep-above puts the window in the window manager's top layer; the raise puts it on top of the
// others there.
void keep_on_top(GtkWindow* w) {
    gtk_window_set_keep_above(w, TRUE);
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gdk);
}

}  // namespace

void desktop_set_tool_window(NativeWindow window) {
    change_native(window, [](GtkWindow* w) {
        gtk_window_set_accept_focus(w, FALSE);
        gtk_window_set_focus_on_map(w, FALSE);
        gtk_window_set_skip_taskbar_hint(w, TRUE);
        gtk_window_set_skip_pager_hint(w, TRUE);
    });
}

// X11 has no way to keep a window out of screen capture: every client may read the screen.
void desktop_exclude_from_capture(NativeWindow) {}

void desktop_show_topmost(NativeWindow window) {
    change_native(window, [](GtkWindow* w) {
        gtk_window_set_focus_on_map(w, FALSE);
        gtk_window_set_keep_above(w, TRUE);
        gtk_widget_show(GTK_WIDGET(w));
        if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_raise(gdk);
    });
}

void desktop_set_click_through(NativeWindow window, bool through) {
    change_native(window, [through](GtkWindow* w) {
        gtk::set_click_through(w, through);
        keep_on_top(w);
    });
}

}  // namespace zeb
