// The GlobalShortcuts portal over GDBus, on a private connection to the session bus and a thread
// of its own: registration and the portal's answers never wait for the GTK loop. Every portal
// request answers through a Request object's Response signal, subscribed before the call.

#include "platform/linux/portal_shortcuts.h"

#include <X11/Xlib.h>
#include <gio/gio.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/loop_tasks.h"
#include "platform/common/shell_state.h"
#include "platform/linux/key_codes.h"
#include "platform/linux/portal_binding.h"

namespace zeb::portal {

namespace {

constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr int kCallTimeoutMs = 5000;

// A shortcut of the session, and whether bind() has asked for it: then every session opened
// since holds it.
struct Held {
    DesktopShortcut shortcut;
    bool bound = false;
};

struct Portal {
    std::mutex mutex;
    bool asked = false;
    std::optional<std::string> unavailable;
    GDBusConnection* bus = nullptr;
    GMainContext* context = nullptr;  // the portal thread's
    // In the order the desktop lists them: those of bind() first, each where it came first, then
    // those of add_shortcut(). The mutex guards them.
    std::vector<Held> shortcuts;
    // The rest belongs to the portal thread.
    SessionEvents events;
    std::string session;  // the open session's object path; empty when none
    unsigned serial = 0;  // for unique request tokens
    // A session is being opened and bound: the calls for another wait until they are done.
    bool opening = false;
    bool open_again = false;  // the shortcuts changed while one was being opened
};

Portal& portal() {
    // Never destroyed: the portal thread may still use it while the process exits.
    static auto* instance = new Portal;
    return *instance;
}

// The shortcut of the id; the caller holds the mutex.
std::vector<Held>::iterator find_held(Portal& p, std::string_view id) {
    return std::ranges::find_if(p.shortcuts,
                                [&](const Held& h) { return h.shortcut.name.id == id; });
}

// Frees the error, so the caller's pointer must not be used again.
std::string error_text(GError* error) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// The path of the Request object the portal makes for a token of ours.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    // A connection named :1.42 and the token zeb_bind_2 give
    // /org/freedesktop/portal/desktop/request/1_42/zeb_bind_2.
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
    for (auto& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(kObjectPath) + "/request/" + sender + "/" + token;
}

// Newer portals know the application by an id registered before any other call; older ones
// have no registry, which is fine.
void register_application(GDBusConnection* bus) {
    const std::string& id = shell_state().config.identifier;
    if (id.empty()) return;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kBusName, kObjectPath, "org.freedesktop.host.portal.Registry", "Register",
        g_variant_new("(sa{sv})", id.c_str(), &options), nullptr, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

// Returns why the portal cannot be used, or nothing once the connection and the thread stand. It
// runs on the caller's thread with the mutex held, and each of its synchronous portal calls may
// take up to kCallTimeoutMs. Registration goes first, since the version query is already a portal
// call.
std::optional<std::string> probe(Portal& p) {
    GError* error = nullptr;
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) return "no session bus: " + error_text(error);
    // As a message bus connection it says Hello and gets the unique name that request_path()
    // needs.
    p.bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!p.bus) return "cannot connect to the session bus: " + error_text(error);
    // Losing the session bus must not end the process.
    g_dbus_connection_set_exit_on_close(p.bus, FALSE);
    register_application(p.bus);
    // Only whether the property can be read matters; the version itself is not looked at.
    GVariant* reply = g_dbus_connection_call_sync(
        p.bus, kBusName, kObjectPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, &error);
    if (!reply) return "no GlobalShortcuts portal on the session bus (" + error_text(error) + ")";
    g_variant_unref(reply);
    p.context = g_main_context_new();
    std::thread([context = p.context] {
        // GDBus delivers signals and replies to the thread-default context of the thread that
        // asked for them; with this one pushed, work begun by portal tasks comes back to this
        // thread.
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        g_main_loop_run(loop);
    }).detach();
    return std::nullopt;
}

// Runs the task on the portal thread.
void on_portal_thread(std::function<void()> task) {
    // Needs a successful probe(): with a null context GLib would take the main one. The task sits
    // on the heap until the destroy callback frees it after its single run.
    g_main_context_invoke_full(
        portal().context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

using ResponseHandler = std::function<void(uint32_t response, GVariant* results)>;

// State of a request between its call and its answer. on_response() deletes it, or the call's own
// callback when the call failed.
struct PendingRequest {
    guint subscription = 0;
    ResponseHandler handler;
};

void on_response(GDBusConnection* bus, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    g_dbus_connection_signal_unsubscribe(bus, pending->subscription);
    uint32_t response = 2;
    GVariant* results = nullptr;
    // The @ form returns a reference of our own, released after the handler has read the results.
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    pending->handler(response, results);
    g_variant_unref(results);
    delete pending;
}

// Calls a portal method that answers through a Request; `handler` gets the response code and
// the results, or code 2 and the error text as the result "error" when the call itself failed.
void request(const char* method, GVariant* parameters, const std::string& token,
             ResponseHandler handler) {
    auto& p = portal();
    // Made before subscribing, as the subscription needs it as its data; the subscription's number
    // is filled in afterwards.
    auto* pending = new PendingRequest{0, std::move(handler)};
    // Matched by the path alone: it holds our own connection's name and a token of ours.
    pending->subscription =
        g_dbus_connection_signal_subscribe(p.bus, nullptr, "org.freedesktop.portal.Request",
                                           "Response", request_path(p.bus, token).c_str(), nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_response, pending, nullptr);
    struct Call {
        PendingRequest* pending;
        std::string method;
    };
    // A good reply only means that the portal accepted the request; the outcome comes through
    // on_response(). The returned path is ignored, as it was worked out from the token.
    g_dbus_connection_call(
        p.bus, kBusName, kObjectPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                g_variant_unref(reply);
            } else {
                // No Response will come: answer in its place.
                g_dbus_connection_signal_unsubscribe(G_DBUS_CONNECTION(source),
                                                     call->pending->subscription);
                // Moved out first, because the handler is called after its holder is deleted.
                auto handler = std::move(call->pending->handler);
                delete call->pending;
                std::string why = call->method + " failed: " + error_text(error);
                GVariantBuilder results;
                g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&results, "{sv}", "error", g_variant_new_string(why.c_str()));
                // A new variant is floating; sinking it gives the reference that the unref below
                // drops.
                GVariant* answer = g_variant_ref_sink(g_variant_builder_end(&results));
                handler(2, answer);
                g_variant_unref(answer);
            }
            delete call;
        },
        new Call{pending, method});
}

std::string response_failure(const char* what, uint32_t response, GVariant* results) {
    const char* error = nullptr;
    // A failed call carries its own text from request(). Otherwise the code decides: response 1
    // for "binding the toggle" gives "binding the toggle was declined (response 1)", and other
    // codes say "failed", also 0 when the session handle is missing.
    if (results && g_variant_lookup(results, "error", "&s", &error)) return error;
    return std::string(what) + (response == 1 ? " was declined" : " failed") + " (response " +
           std::to_string(response) + ")";
}

void open_session_and_bind();

// The calls for a session have ended; the shortcuts changed meanwhile go to a session opened now.
void opened() {
    auto& p = portal();
    p.opening = false;
    if (std::exchange(p.open_again, false)) open_session_and_bind();
}

// The grabs take over from the portal: no session is opened again.
void fail(const std::string& why) {
    auto& p = portal();
    p.opening = false;
    p.open_again = false;
    if (p.events.on_failed) p.events.on_failed(why);
}

void on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer) {
    auto& p = portal();
    const char* session = nullptr;
    const char* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    if (p.session.empty() || p.session != session) return;
    std::function<void(KeyEvent)> on_event;
    {
        std::lock_guard lock(p.mutex);
        auto held = find_held(p, id);
        if (held != p.shortcuts.end()) on_event = held->shortcut.on_event;
    }
    if (!on_event) return;
    on_event(std::string(signal) == "Activated" ? KeyEvent::pressed : KeyEvent::released);
}

void add_binding(GVariantBuilder& shortcuts, const DesktopShortcut& shortcut) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(shortcut.name.description.c_str()));
    if (auto trigger = trigger_text(shortcut.hotkey)) {
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(trigger->c_str()));
    }
    g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.name.id.c_str(), &properties);
}

std::vector<std::string> wanted_ids() {
    std::vector<std::string> ids;
    std::lock_guard lock(portal().mutex);
    for (const auto& held : portal().shortcuts) ids.push_back(held.shortcut.name.id);
    return ids;
}

GVariant* session_shortcuts() {
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    std::lock_guard lock(portal().mutex);
    for (const auto& held : portal().shortcuts) add_binding(shortcuts, held.shortcut);
    return g_variant_builder_end(&shortcuts);
}

std::string next_token(const char* what) {
    return std::string("zeb_") + what + "_" + std::to_string(++portal().serial);
}

GVariant* options_with_token(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return g_variant_builder_end(&options);
}

// The shortcuts of an a(sa{sv}) list.
std::vector<Listed> parse_listed(GVariant* shortcuts) {
    std::vector<Listed> listed;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        const char* trigger = "";
        g_variant_lookup(properties, "trigger_description", "&s", &trigger);
        listed.push_back({id, trigger});
    }
    return listed;
}

// The shortcuts of a portal's results (under "shortcuts"); none when absent.
std::vector<Listed> listed_shortcuts(GVariant* results) {
    GVariant* shortcuts =
        results ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))
                : nullptr;
    if (!shortcuts) return {};
    auto listed = parse_listed(shortcuts);
    g_variant_unref(shortcuts);
    return listed;
}

void report(const std::vector<Listed>& listed) {
    auto& p = portal();
    if (!p.events.on_bound) return;
    for (const auto& binding : bindings(wanted_ids(), listed)) p.events.on_bound(binding);
}

// Asks for a binding of every shortcut, not only the missing ones: a back end may forget the
// shortcuts a binding leaves out.
void bind_in_session() {
    auto& p = portal();
    std::string token = next_token("bind");
    request("BindShortcuts",
            g_variant_new("(o@a(sa{sv})s@a{sv})", p.session.c_str(), session_shortcuts(), "",
                          options_with_token(token)),
            token, [](uint32_t response, GVariant* results) {
                if (response != 0) {
                    fail(response_failure("binding the shortcuts", response, results));
                    return;
                }
                report(listed_shortcuts(results));
                opened();
            });
}

// What the session holds already decides whether to ask for a binding at all.
void list_then_bind() {
    auto& p = portal();
    std::string token = next_token("list");
    request("ListShortcuts",
            g_variant_new("(o@a{sv})", p.session.c_str(), options_with_token(token)), token,
            [](uint32_t response, GVariant* results) {
                if (response != 0) {
                    fail(response_failure("listing the shortcuts", response, results));
                    return;
                }
                auto listed = listed_shortcuts(results);
                if (needs_binding(wanted_ids(), listed)) {
                    bind_in_session();
                } else {
                    report(listed);
                    opened();
                }
            });
}

// Closes the open session, then runs `then` on the portal thread: a new session of the same
// name can be made only once the old one is gone.
void close_session(std::function<void()> then) {
    auto& p = portal();
    if (p.session.empty()) {
        then();
        return;
    }
    g_dbus_connection_call(
        p.bus, kBusName, p.session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
        nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* then = static_cast<std::function<void()>*>(data);
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (reply) g_variant_unref(reply);
            (*then)();
            delete then;
        },
        new std::function<void()>(std::move(then)));
    p.session.clear();
}

// Portals name the session as a string or as an object path.
std::optional<std::string> session_handle(uint32_t response, GVariant* results) {
    if (response != 0 || !results) return std::nullopt;
    GVariant* handle = g_variant_lookup_value(results, "session_handle", nullptr);
    if (!handle) return std::nullopt;
    std::optional<std::string> session;
    if (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)) {
        // Works for both types, and copies the text before the unref.
        session = g_variant_get_string(handle, nullptr);
    }
    g_variant_unref(handle);
    return session;
}

// The shortcuts go with the session too: some back ends bind only those.
GVariant* session_options(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(kSessionToken));
    g_variant_builder_add(&options, "{sv}", "shortcuts", session_shortcuts());
    return g_variant_builder_end(&options);
}

// A fresh session for the shortcuts, under the same name as every session before it, once the
// one being opened, if any, is done: two sessions of one name cannot be open at once.
void open_session_and_bind() {
    auto& p = portal();
    if (p.opening) {
        p.open_again = true;
        return;
    }
    p.opening = true;
    close_session([] {
        std::string token = next_token("session");
        request("CreateSession", g_variant_new("(@a{sv})", session_options(token)), token,
                [](uint32_t response, GVariant* results) {
                    auto session = session_handle(response, results);
                    if (!session) {
                        fail(response_failure("creating the portal session", response, results));
                        return;
                    }
                    portal().session = *session;
                    list_then_bind();
                });
    });
}

// The user changed the keys in the desktop's settings.
void on_shortcuts_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer) {
    const char* session = nullptr;
    GVariant* shortcuts = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
    if (portal().session == session) report(parse_listed(shortcuts));
    g_variant_unref(shortcuts);
}

void subscribe_shortcut_signals() {
    auto& p = portal();
    for (const char* signal : {"Activated", "Deactivated"}) {
        g_dbus_connection_signal_subscribe(p.bus, nullptr, kInterface, signal, kObjectPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut_signal, nullptr,
                                           nullptr);
    }
    g_dbus_connection_signal_subscribe(p.bus, nullptr, kInterface, "ShortcutsChanged", kObjectPath,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_shortcuts_changed,
                                       nullptr, nullptr);
}

}  // namespace

void add_shortcut(DesktopShortcut shortcut) {
    std::lock_guard lock(portal().mutex);
    portal().shortcuts.push_back({std::move(shortcut), false});
}

std::optional<std::string> unavailable() {
    auto& p = portal();
    std::lock_guard lock(p.mutex);
    // The mutex stays held during the probe, so a second caller waits for the result instead of
    // seeing it half made.
    if (!p.asked) {
        p.asked = true;
        p.unavailable = probe(p);
        if (!p.unavailable) on_portal_thread(subscribe_shortcut_signals);
    }
    return p.unavailable;
}

void bind(DesktopShortcut shortcut, SessionEvents events) {
    auto& p = portal();
    {
        std::lock_guard lock(p.mutex);
        auto held = find_held(p, shortcut.name.id);
        if (held == p.shortcuts.end()) {
            auto added = std::ranges::find_if(p.shortcuts, [](const Held& h) { return !h.bound; });
            p.shortcuts.insert(added, {std::move(shortcut), true});
        } else if (held->bound && held->shortcut.name == shortcut.name &&
                   held->shortcut.hotkey == shortcut.hotkey) {
            return;
        } else {
            *held = {std::move(shortcut), true};
        }
    }
    on_portal_thread([events = std::move(events)] {
        portal().events = events;
        open_session_and_bind();
    });
}

std::optional<std::string> trigger_text(const Hotkey& hotkey) {
    auto keysym = x11::keysym_for_code(hotkey.code);
    if (!keysym) return std::nullopt;
    // Xlib owns the returned string; it must not be freed.
    const char* name = XKeysymToString(*keysym);
    if (!name) return std::nullopt;
    // Control and Shift with KeyD give CTRL+SHIFT+d: modifiers in this fixed order, then the
    // keysym's name.
    std::string text;
    if (hotkey.modifiers & kModCtrl) text += "CTRL+";
    if (hotkey.modifiers & kModAlt) text += "ALT+";
    if (hotkey.modifiers & kModShift) text += "SHIFT+";
    if (hotkey.modifiers & kModSuper) text += "LOGO+";
    return text + name;
}

}  // namespace zeb::portal
