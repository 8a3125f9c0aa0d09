// Where the window manager put a window that reports its placement (WindowOptions::on_placed),
// told once the window manager has answered the window's requests, on the loop thread.
//
// A window manager redirects a window's configure and map requests to itself and answers them in
// its own time. The serial of a configure notification only says which requests the X server had
// processed when it sent it; a busy window manager's late answer to an earlier request comes
// with a serial past a move it has not read yet. It reads its events in order, though: the
// answer to a question asked after the requests comes after its answers to them. The question is
// _NET_REQUEST_FRAME_EXTENTS about a window of ours that is never mapped, which window managers
// answer by setting the window's _NET_FRAME_EXTENTS. (KWin and weston's XWayland manager do not
// list the question in _NET_SUPPORTED; there the serials are all there is.)

#include <gdk/gdkx.h>

#include "platform/linux/shell_state.h"

namespace zeb {

namespace {

// How long the window's geometry must stay as it is, after the window manager's answer, before
// it counts as settled: a window manager answers one placement with several changes.
constexpr guint kSettleMs = 200;

// The window's frame on the desktop in physical pixels, as the X server has it now.
ScreenRect frame_of(const ShellWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
    return ScreenRect{double(x * scale), double(y * scale),
                      double(gdk_window_get_width(gdk) * scale),
                      double(gdk_window_get_height(gdk) * scale)};
}

// The X server has mapped the window: the window manager has let it on the screen.
bool mapped(const ShellWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
}

gboolean on_settled(gpointer data) {
    auto* w = static_cast<ShellWindow*>(data);
    w->settle_source = 0;
    // A question or a request still on its way brings another wait of its own.
    bool answered =
        w->wm_answer == gtk::WmAnswer::given || (w->wm_answer == gtk::WmAnswer::unanswerable &&
                                                 !w->requested_position && !w->requested_size);
    if (answered && mapped(*w)) {
        w->options.on_placed(w->options.label, frame_of(*w), w->asked);
    }
    return G_SOURCE_REMOVE;
}

Atom x_atom(const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), name);
}

void send_question(ShellWindow& w) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(w.wm_probe);
    event.xclient.message_type = x_atom("_NET_REQUEST_FRAME_EXTENTS");
    event.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    w.wm_answer = gtk::WmAnswer::awaited;
}

// The window manager set the probe's frame extents: it has answered the requests sent before the
// question.
GdkFilterReturn on_probe_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != PropertyNotify || event->xproperty.state != PropertyNewValue ||
        event->xproperty.atom != x_atom("_NET_FRAME_EXTENTS")) {
        return GDK_FILTER_CONTINUE;
    }
    auto* w = static_cast<ShellWindow*>(data);
    if (w->wm_answer == gtk::WmAnswer::awaited_again) {
        send_question(*w);
    } else if (w->wm_answer == gtk::WmAnswer::awaited) {
        w->wm_answer = gtk::WmAnswer::given;
        gtk::wait_for_settled_geometry(*w);
    }
    return GDK_FILTER_REMOVE;
}

// A top-level window that is never mapped, so that no window manager manages it. (GDK would make
// an input-only one override-redirect, which some window managers give no frame extents.)
GdkWindow* new_probe(ShellWindow& w) {
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
    GdkWindow* probe = gdk_window_new(nullptr, &attributes, 0);
    gdk_window_add_filter(probe, on_probe_event, &w);
    return probe;
}

bool window_manager_answers_questions() {
    return gdk_x11_screen_supports_net_wm_hint(
               gdk_screen_get_default(),
               gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")) != FALSE;
}

}  // namespace

namespace gtk {

void ask_window_manager(ShellWindow& w) {
    if (!w.options.on_placed) return;
    if (w.wm_answer == WmAnswer::awaited || w.wm_answer == WmAnswer::awaited_again) {
        w.wm_answer = WmAnswer::awaited_again;
        return;
    }
    // Without an answer to wait for, the serials of the X server's notifications are the best
    // sign left, though a busy window manager's late answer can pass for the placement's own.
    if (!window_manager_answers_questions()) {
        w.wm_answer = WmAnswer::unanswerable;
        return;
    }
    if (!w.wm_probe) w.wm_probe = new_probe(w);
    send_question(w);
}

void wait_for_settled_geometry(ShellWindow& w) {
    if (!w.options.on_placed) return;
    if (w.settle_source) g_source_remove(w.settle_source);
    w.settle_source = g_timeout_add(kSettleMs, on_settled, &w);
}

void forget_placement(ShellWindow& w) {
    if (w.settle_source) g_source_remove(w.settle_source);
    w.settle_source = 0;
    if (w.wm_probe) gdk_window_destroy(w.wm_probe);
    w.wm_probe = nullptr;
}

}  // namespace gtk

}  // namespace zeb
