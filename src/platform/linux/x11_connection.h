#pragma once

// A private XCB connection to the X server, beside GTK's own. XCB is thread-safe and reports
// errors as values, so the follower thread and the shortcut thread use it without the GTK loop
// and without a process-wide Xlib error handler.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zeb::x11 {

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// Connects on first use; none when the display cannot be reached.
std::optional<Connection> connection();
// The atom of the name, interned once.
xcb_atom_t atom(const char* name);
// The 32-bit items of the property; empty when the window or the property is missing.
std::vector<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

}  // namespace zeb::x11
