// Windows whose views paint in software put each update on the screen at once (web_state.h).

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kPaintQueued = "zeb-paint-queued";

gboolean paint_now(gpointer data) {
    auto* window = GDK_WINDOW(data);
    g_object_set_data(G_OBJECT(window), kPaintQueued, nullptr);
    // Deprecated in favour of the frame clock's painting, which is the wait to be spared here.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return G_SOURCE_REMOVE;
}

// Ahead of the toolkit's own painting, which waits for its next frame. The check is made here
// because the window stays when software painting is given up and its views are made anew.
void on_invalidated(GdkWindow* window, cairo_region_t*) {
    if (!web_state().software || g_object_get_data(G_OBJECT(window), kPaintQueued)) return;
    g_object_set_data(G_OBJECT(window), kPaintQueued, GINT_TO_POINTER(1));
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, paint_now, g_object_ref(window), g_object_unref);
}

void on_mapped(GtkWidget* view, gpointer) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(view));
    if (window != nullptr) gdk_window_set_invalidate_handler(window, on_invalidated);
}

}  // namespace

void paint_updates_at_once(GtkWidget* view) {
    g_signal_connect(view, "map", G_CALLBACK(on_mapped), nullptr);
}

}  // namespace zeb::gtk
