// Desktop notifications through org.freedesktop.Notifications over GDBus, on the loop thread.
// A notice's id keeps the server's number of the notification it showed last, so showing it
// again replaces that one. While the server has not answered a Notify yet, the newest request
// for the id waits, so it still knows what to replace.

#include <gio/gio.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/common/loop_tasks.h"
#include "platform/common/shell_state.h"
#include "platform/shell.h"

namespace zeb {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kIconName = "zeb-overlay";
// Bounds each call, so a server that never answers cannot keep a notice waiting for ever: the
// GetCapabilities and Notify calls of one notice end after at most about 10 seconds together.
constexpr int kCallTimeoutMs = 5000;

// A notice to show, or none to take it away.
using Request = std::optional<Notice>;

// What is known of one notice id. The entry outlives the notification on screen, as its on_action
// and server number are looked up when signals arrive.
struct Shown {
    uint32_t server_id = 0;  // 0: none shown
    Notice notice;
    bool answer_pending = false;
    // Two levels of empty: no outer value means nothing waits, while an outer value holding an
    // empty Request means a withdrawal waits.
    std::optional<Request> next;  // waits for the pending answer
};

// Touched on the loop thread alone, so it needs no mutex.
struct Notifications {
    GDBusConnection* bus = nullptr;
    bool subscribed = false;
    std::map<std::string, Shown> shown;  // by notice id
};

Notifications& notifications() {
    // Never destroyed: bus callbacks may still arrive while the process exits.
    static auto* instance = new Notifications;
    return *instance;
}

// The server's signals may concern other programs' notifications, so finding nothing is normal.
// Zero is refused because every entry without a notification carries it and would match.
Shown* shown_by_server_id(uint32_t server_id) {
    for (auto& [id, shown] : notifications().shown) {
        if (shown.server_id == server_id && server_id != 0) return &shown;
    }
    return nullptr;
}

void on_server_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                      GVariant* parameters, gpointer) {
    if (std::string(signal) == "ActionInvoked") {
        uint32_t server_id = 0;
        const char* action = nullptr;
        // The & borrows the string from the parameters, so it is not freed here.
        g_variant_get(parameters, "(u&s)", &server_id, &action);
        Shown* shown = shown_by_server_id(server_id);
        if (!shown || !shown->notice.on_action) return;
        // The copy keeps the callable alive while it runs, whatever the call does to the stored
        // notice.
        auto on_action = shown->notice.on_action;
        on_action(action);
    } else {
        uint32_t server_id = 0;
        uint32_t reason = 0;
        g_variant_get(parameters, "(uu)", &server_id, &reason);
        // The number is dead once the notification closes; with 0 the next notice under this id
        // opens a new one instead of replacing it.
        if (Shown* shown = shown_by_server_id(server_id)) shown->server_id = 0;
    }
}

GDBusConnection* bus() {
    auto& n = notifications();
    // A failed connection leaves the pointer null, so the next call tries again.
    if (!n.bus) n.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (n.bus && !n.subscribed) {
        // Subscribing a second time would run each action twice.
        n.subscribed = true;
        for (const char* signal : {"ActionInvoked", "NotificationClosed"}) {
            g_dbus_connection_signal_subscribe(n.bus, kBusName, kInterface, signal, kObjectPath,
                                               nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_server_signal,
                                               nullptr, nullptr);
        }
    }
    return n.bus;
}

void handle(const std::string& id, Request request);

// The answer to a Notify: the server's number, or 0 when it failed.
void answered(const std::string& id, uint32_t server_id) {
    Shown& shown = notifications().shown[id];
    shown.server_id = server_id;
    // Cleared before the waiting request runs, or handle would only queue it again. Example:
    // notice A is pending, then B and a withdrawal arrive; the withdrawal overwrites B, and when
    // the answer brings number 7, handle closes 7 and B is never shown.
    shown.answer_pending = false;
    if (shown.next) {
        Request next = std::move(*shown.next);
        shown.next.reset();
        handle(id, std::move(next));
    }
}

bool offers_actions(GVariant* capabilities) {
    if (!capabilities) return false;
    GVariantIter* iter = nullptr;
    g_variant_get(capabilities, "(as)", &iter);
    bool actions = false;
    const char* capability = nullptr;
    while (g_variant_iter_loop(iter, "&s", &capability)) {
        if (std::string(capability) == "actions") actions = true;
    }
    g_variant_iter_free(iter);
    return actions;
}

GVariant* notify_parameters(const Notice& notice, uint32_t replaces, bool with_actions) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE_STRING_ARRAY);
    if (with_actions) {
        // The list is flat, id and text in turn: two actions make four strings.
        for (const auto& action : notice.actions) {
            g_variant_builder_add(&actions, "s", action.id.c_str());
            g_variant_builder_add(&actions, "s", action.text.c_str());
        }
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
    const auto& config = shell_state().config;
    if (!config.identifier.empty()) {
        g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                              g_variant_new_string(config.identifier.c_str()));
    }
    // Building the tuple consumes both builders, and the result is a floating reference that the
    // D-Bus call takes over. A replaces of 0 asks for a new notification, and -1 leaves the
    // display time to the server.
    return g_variant_new("(susssasa{sv}i)", config.product_name.c_str(), replaces, kIconName,
                         notice.summary.c_str(), notice.body.c_str(), &actions, &hints, -1);
}

// Asks what the server offers each time: the server may have changed since the last notice.
void show(const Notice& notice) {
    // The callbacks outlive this call, so the id travels on the heap: the first callback owns it
    // and releases it to the second, which frees it.
    auto* id = new std::string(notice.id);
    g_dbus_connection_call(
        bus(), kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::string> id(static_cast<std::string*>(data));
            GVariant* capabilities =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (!capabilities) {
                answered(*id, 0);
                return;
            }
            // Looked up again rather than captured: the notification may have closed during the
            // wait, which has set its number to 0. The notice itself cannot have changed, as newer
            // requests wait in next.
            const Shown& shown = notifications().shown[*id];
            GVariant* parameters =
                notify_parameters(shown.notice, shown.server_id, offers_actions(capabilities));
            g_variant_unref(capabilities);
            g_dbus_connection_call(
                G_DBUS_CONNECTION(source), kBusName, kObjectPath, kInterface, "Notify", parameters,
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<std::string> id(static_cast<std::string*>(data));
                    GVariant* reply =
                        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                    uint32_t server_id = 0;
                    if (reply) {
                        g_variant_get(reply, "(u)", &server_id);
                        g_variant_unref(reply);
                    }
                    answered(*id, server_id);
                },
                id.release());
        },
        id);
}

// No reply is awaited. The number is dropped at once, so the server's closing signal finds no
// entry, and the empty notice lets go of its action handler.
void withdraw(Shown& shown) {
    if (shown.server_id != 0) {
        g_dbus_connection_call(bus(), kBusName, kObjectPath, kInterface, "CloseNotification",
                               g_variant_new("(u)", shown.server_id), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
    }
    shown.server_id = 0;
    shown.notice = Notice{};
}

void handle(const std::string& id, Request request) {
    Shown& shown = notifications().shown[id];
    // Until the answer comes, the number to replace or close is unknown. Only the newest request
    // is kept.
    if (shown.answer_pending) {
        shown.next = std::move(request);
        return;
    }
    // Without a bus the request is dropped before anything is marked pending, so a later one
    // starts afresh.
    if (!bus()) return;
    if (!request) {
        withdraw(shown);
        return;
    }
    shown.notice = std::move(*request);
    shown.answer_pending = true;
    show(shown.notice);
}

}  // namespace

// The task holds its own copy of the notice, so the caller's may go away before the loop runs it.
void shell_notify(const Notice& notice) {
    loop::post_to_loop([notice] { handle(notice.id, notice); });
}

void shell_withdraw_notice(const std::string& id) {
    loop::post_to_loop([id] { handle(id, std::nullopt); });
}

}  // namespace zeb
