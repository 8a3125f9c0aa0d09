// The pointer's position, asked of the X server on the private XCB connection. Under XWayland
// the server knows it only from the last time the pointer was over one of its windows.

#include <cstdlib>

#include "platform/desktop.h"
#include "platform/linux/x11_connection.h"

namespace zeb {

std::optional<ScreenPoint> desktop_pointer_position() {
    auto c = x11::connection();
    if (!c) return std::nullopt;
    auto* reply =
        xcb_query_pointer_reply(c->connection, xcb_query_pointer(c->connection, c->root), nullptr);
    if (!reply) return std::nullopt;
    ScreenPoint point{double(reply->root_x), double(reply->root_y)};
    bool same_screen = reply->same_screen != 0;
    std::free(reply);
    if (!same_screen) return std::nullopt;
    return point;
}

}  // namespace zeb
