#pragma once

// Whether the desktop session is a Wayland one, where the program runs through XWayland.

namespace zeb {

// XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set and not empty. There a browser
// captures through the desktop's screen-cast portal: the id in a share's label is a bare counter
// that names no monitor and no window of ours.
bool wayland_session();

}  // namespace zeb
