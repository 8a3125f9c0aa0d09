// Windows whose views paint in software put each update of a view's backing store on the screen
// at once (web_state.h).

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kPaintQueued = "zeb-paint-queued";

// Between an update's start and the end of its dispatch: the engine asks for its view to be
// drawn in the same call.
bool update_starting = false;

gboolean paint_now(gpointer data) {
    auto* window = GDK_WINDOW(data);
    g_object_set_data(G_OBJECT(window), kPaintQueued, nullptr);
    // Deprecated in favour of the frame clock's painting, which is the wait to be spared here.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return G_SOURCE_REMOVE;
}

// Only the drawing that an update asks for: a view drawn before it has a backing store (a
// window just shown) waits up to half a second for one, and the toolkit's frame draws it once.
void on_invalidated(GdkWindow* window, cairo_region_t*) {
    if (!update_starting) return;
    update_starting = false;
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

void store_update_starts() {
    if (update_starting) return;
    update_starting = true;
    // An update that asks for no drawing leaves no mark for a later, unrelated one.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) {
            update_starting = false;
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

}  // namespace zeb::gtk
