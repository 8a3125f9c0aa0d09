/*
 * Tells a Wayland session from the environment, read anew on each call; XDG_SESSION_TYPE=x11 with
 * WAYLAND_DISPLAY set still counts as one.
 */
#include "platform/linux/session_type.h"

#include <cstdlib>
#include <cstring>

namespace zeb::gtk {

bool wayland_session() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::strcmp(type, "wayland") == 0) return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

}  // namespace zeb::gtk
