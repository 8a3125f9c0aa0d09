// Another application's window: its frame on the desktop, unless it is gone or minimised.

#include <cstdlib>

#include "platform/desktop.h"
#include "platform/linux/x11_connection.h"

namespace zeb {

namespace {

constexpr uint32_t kIconicState = 3;  // ICCCM WM_STATE

bool window_exists(const x11::Connection& c, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_window_attributes_reply(
        c.connection, xcb_get_window_attributes(c.connection, window), &error);
    std::free(error);
    std::free(reply);
    return reply != nullptr;
}

bool minimised(xcb_window_t window) {
    xcb_atom_t wm_state = x11::atom("WM_STATE");
    auto state = x11::property32(window, wm_state, wm_state);
    if (!state.empty() && state[0] == kIconicState) return true;
    xcb_atom_t hidden = x11::atom("_NET_WM_STATE_HIDDEN");
    for (uint32_t a : x11::property32(window, x11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        if (a == hidden) return true;
    }
    return false;
}

// The window's own area in root coordinates, without the frame the window manager adds.
std::optional<ScreenRect> client_rect(const x11::Connection& c, xcb_window_t window) {
    auto* geometry =
        xcb_get_geometry_reply(c.connection, xcb_get_geometry(c.connection, window), nullptr);
    if (!geometry) return std::nullopt;
    ScreenRect rect{0, 0, double(geometry->width), double(geometry->height)};
    std::free(geometry);
    auto* origin = xcb_translate_coordinates_reply(
        c.connection, xcb_translate_coordinates(c.connection, window, c.root, 0, 0), nullptr);
    if (!origin) return std::nullopt;
    rect.x = origin->dst_x;
    rect.y = origin->dst_y;
    std::free(origin);
    return rect;
}

}  // namespace

std::optional<ScreenRect> desktop_window_frame(int64_t window_id) {
    auto c = x11::connection();
    if (!c || window_id <= 0 || window_id > UINT32_MAX) return std::nullopt;
    auto window = static_cast<xcb_window_t>(window_id);
    if (!window_exists(*c, window) || minimised(window)) return std::nullopt;
    auto rect = client_rect(*c, window);
    if (!rect) return std::nullopt;
    // left, right, top, bottom: the title bar and borders the window manager draws around it.
    auto extents = x11::property32(window, x11::atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() == 4) {
        rect->x -= extents[0];
        rect->y -= extents[2];
        rect->width += extents[0] + extents[1];
        rect->height += extents[2] + extents[3];
    }
    return rect;
}

}  // namespace zeb
