// A StatusNotifier host is known through the watcher's IsStatusNotifierHostRegistered property
// and its signals; an XEmbed tray is the owner of the _NET_SYSTEM_TRAY_S<screen> selection,
// whose changes GTK reports through a clipboard of that name (XFixes). Everything runs on the
// loop thread.

#include "platform/linux/tray_visibility.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>

namespace zeb::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

// One instance serves the whole process, and the bus and GTK callbacks reach it through
// visibility() instead of through their user data.
struct Visibility {
    std::function<void(const std::string&)> on_unseen;
    GDBusConnection* bus = nullptr;
    bool watcher = false;
    std::optional<bool> host;  // none until the bus has answered
    std::string selection;     // "_NET_SYSTEM_TRAY_S0"
    bool reported = false;
};

Visibility& visibility() {
    // Never destroyed: bus callbacks may still arrive while the process exits.
    static auto* instance = new Visibility;
    return *instance;
}

// Asks the X server for the current owner on each call and keeps no flag, so check() sees the tray
// as it is now. Off X11 there is no such selection, which counts as no tray.
bool xembed_tray_present(const Visibility& v) {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return false;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    Atom atom = gdk_x11_get_xatom_by_name_for_display(display, v.selection.c_str());
    return XGetSelectionOwner(xdisplay, atom) != None;
}

void check() {
    auto& v = visibility();
    // While host is empty the check stays silent, so a bus that is slow to answer at startup is
    // not taken for a missing host.
    if (v.reported || !v.host || *v.host || xembed_tray_present(v)) return;
    // Set before the callback runs, so that a check started from inside it cannot report a second
    // time.
    v.reported = true;
    std::string why = v.watcher ? "the StatusNotifier watcher has no host registered"
                                : "no StatusNotifier watcher on the session bus";
    // Without a watcher on screen 0, the reason reads "no StatusNotifier watcher on the session
    // bus and no XEmbed system tray (_NET_SYSTEM_TRAY_S0)".
    v.on_unseen(why + " and no XEmbed system tray (" + v.selection + ")");
}

// A failed call gives a null reply and counts as no host, as does a property that is not a
// boolean; g_variant_get_boolean() may only be given a boolean. Unpacking "(v)" yields a new
// reference, so the value and the reply are both released.
void on_host_property(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    bool registered = false;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
            registered = g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    visibility().host = registered;
    check();
}

// Returns at once; the answer arrives in on_host_property(). Needs v.bus, which is set before the
// callbacks that lead here are registered.
void ask_host() {
    auto& v = visibility();
    g_dbus_connection_call(
        v.bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_host_property, nullptr);
}

void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer) {
    visibility().watcher = true;
    ask_host();
}

// GIO also calls this when the name has no owner at the moment the watch begins, so a desktop
// without a watcher gets its answer here, with no property to ask for.
void on_watcher_vanished(GDBusConnection*, const char*, gpointer) {
    auto& v = visibility();
    v.watcher = false;
    v.host = false;
    check();
}

void on_host_signal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                    gpointer) {
    // Asks again instead of trusting the signal's name: after one host unregisters, another may
    // still be there.
    ask_host();
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer) {
    auto& v = visibility();
    v.bus = g_bus_get_finish(result, nullptr);
    if (!v.bus) {
        // Without a session bus no host can be reached, which is a final answer and leaves the
        // XEmbed tray to decide.
        v.host = false;
        check();
        return;
    }
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        g_dbus_connection_signal_subscribe(v.bus, kWatcherName, kWatcherInterface, signal,
                                           kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                           on_host_signal, nullptr, nullptr);
    }
    g_bus_watch_name_on_connection(v.bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                   on_watcher_appeared, on_watcher_vanished, nullptr, nullptr);
}

void on_selection_owner(GtkClipboard*, GdkEvent*, gpointer) {
    check();
}

}  // namespace

void watch_tray_visibility(std::function<void(const std::string& why)> on_unseen) {
    auto& v = visibility();
    // The callback and the selection name must be stored before the bus is asked for, since
    // check() uses both.
    v.on_unseen = std::move(on_unseen);
    GdkDisplay* display = gdk_display_get_default();
    int screen =
        GDK_IS_X11_DISPLAY(display) ? XDefaultScreen(gdk_x11_display_get_xdisplay(display)) : 0;
    v.selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    GtkClipboard* tray_selection =
        gtk_clipboard_get_for_display(display, gdk_atom_intern(v.selection.c_str(), FALSE));
    // This reports changes only; an owner that is there already is found by the check that follows
    // the bus's answer.
    g_signal_connect(tray_selection, "owner-change", G_CALLBACK(on_selection_owner), nullptr);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, nullptr);
}

}  // namespace zeb::gtk
