// The floor of the presenter's own ink on this display for the benchmark: a full-screen
// transparent, always-on-top GTK 3 window that draws a 6 px line of the pen's red (#ff3b30)
// with cairo along the pointer while button 1 is held, repainting only the new segment's box.
#include <gtk/gtk.h>

// Holds all ink drawn so far at the window's size. Each segment is drawn into it once, and on_draw
// only copies it, so the cost of a repaint does not grow with the line's length.
static cairo_surface_t* ink;
static double last_x, last_y;
static gboolean down;

static gboolean on_draw(GtkWidget* w, cairo_t* cr, gpointer data) {
    (void)w;
    (void)data;
    // SOURCE copies the surface's transparency as well, so the window needs no clearing first.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, ink, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

// Draws from the last point to the new one, queues that box for repaint, then makes the new point
// the last. The box needs the old point, so the update comes at the end.
static void segment(GtkWidget* w, double x, double y) {
    cairo_t* cr = cairo_create(ink);
    cairo_set_source_rgba(cr, 1.0, 0x3b / 255.0, 0x30 / 255.0, 1.0);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, last_x, last_y);
    cairo_line_to(cr, x, y);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The margin of 4 px is half the line's width plus 1 for rounding. From x 100 to 110 the box
    // spans 96 to 114, while the ink spans 97 to 113.
    int x0 = (int)MIN(x, last_x) - 4, y0 = (int)MIN(y, last_y) - 4;
    gtk_widget_queue_draw_area(w, x0, y0, (int)ABS(x - last_x) + 8, (int)ABS(y - last_y) + 8);
    last_x = x;
    last_y = y;
}

static gboolean on_press(GtkWidget* w, GdkEventButton* e, gpointer data) {
    (void)data;
    down = TRUE;
    last_x = e->x;
    last_y = e->y;
    // A segment of no length still leaves a dot, thanks to the round caps.
    segment(w, e->x, e->y);
    return TRUE;
}

static gboolean on_release(GtkWidget* w, GdkEventButton* e, gpointer data) {
    (void)w;
    (void)e;
    (void)data;
    down = FALSE;
    return TRUE;
}

static gboolean on_motion(GtkWidget* w, GdkEventMotion* e, gpointer data) {
    (void)data;
    // Motion also arrives with no button held, and must not draw then.
    if (down) segment(w, e->x, e->y);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_visual(win, gdk_screen_get_rgba_visual(gtk_widget_get_screen(win)));
    gtk_widget_set_app_paintable(win, TRUE);
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    gtk_window_move(GTK_WINDOW(win), area.x, area.y);
    gtk_window_resize(GTK_WINDOW(win), area.width, area.height);
    gtk_window_set_keep_above(GTK_WINDOW(win), TRUE);
    // Starts fully transparent, and must exist before the window is shown because on_draw paints
    // from it.
    ink = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
    gtk_widget_add_events(
        win, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(win, "draw", G_CALLBACK(on_draw), NULL);
    g_signal_connect(win, "button-press-event", G_CALLBACK(on_press), NULL);
    g_signal_connect(win, "button-release-event", G_CALLBACK(on_release), NULL);
    g_signal_connect(win, "motion-notify-event", G_CALLBACK(on_motion), NULL);
    gtk_widget_show_all(win);
    gtk_main();
    return 0;
}
