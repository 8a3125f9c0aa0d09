/*
 * Shares one lazily opened X connection among threads and answers atom and property queries over
 * it. Both queries go through connection() first and return an empty result without a display. The
 * connection and the atom cache live in one State, where the once flag guards the connection and
 * the mutex guards only the cache.
 */
#include "platform/linux/x11_connection.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace zeb::x11 {

namespace {

struct State {
    std::once_flag once;
    std::optional<Connection> connection;
    std::mutex atoms_mutex;
    std::map<std::string, xcb_atom_t> atoms;
};

State& state() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new State;
    return *instance;
}

}  // namespace

std::optional<Connection> connection() {
    auto& s = state();
    // A failed attempt also uses up the flag, so later calls return none without trying again.
    std::call_once(s.once, [&s] {
        int screen_number = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(c)) {
            // XCB returns an object even for a failed connection, and it must still be released.
            xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
        s.connection = Connection{c, screens.data->root};
    });
    return s.connection;
}

xcb_atom_t atom(const char* name) {
    auto c = connection();
    if (!c) return XCB_ATOM_NONE;
    auto& s = state();
    {
        // The lock is not held during the server round trip below. Two threads may then intern the
        // same name, but the server gives both the same atom.
        std::lock_guard lock(s.atoms_mutex);
        if (auto it = s.atoms.find(name); it != s.atoms.end()) return it->second;
    }
    auto cookie = xcb_intern_atom(c->connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c->connection, cookie, nullptr);
    // A failure is not cached, so the next call asks again.
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t result = reply->atom;
    std::free(reply);
    std::lock_guard lock(s.atoms_mutex);
    s.atoms[name] = result;
    return result;
}

std::vector<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto c = connection();
    if (!c) return {};
    // The length counts 32-bit units: at most 1024 items (4096 bytes) are read, and anything
    // longer is cut off.
    auto cookie = xcb_get_property(c->connection, 0, window, property, type, 0, 1024);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c->connection, cookie, &error);
    std::free(error);
    if (!reply) return {};
    std::vector<uint32_t> items;
    if (reply->format == 32) {
        auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes: 8 bytes give 2 items.
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

}  // namespace zeb::x11
