#pragma once

// Whether the desktop session is a Wayland one; the program itself always runs on X11 (XWayland).

namespace zeb::gtk {

// XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set and not empty.
bool wayland_session();

}  // namespace zeb::gtk
