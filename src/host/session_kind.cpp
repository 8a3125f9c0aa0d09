/*
 * Tells a Wayland session by either of two environment variables, XDG_SESSION_TYPE first.
 */
#include "host/session_kind.h"

#include "platform/system.h"

namespace zeb {

bool wayland_session() {
    if (system_env("XDG_SESSION_TYPE") == "wayland") return true;
    auto display = system_env("WAYLAND_DISPLAY");
    return display && !display->empty();
}

}  // namespace zeb
