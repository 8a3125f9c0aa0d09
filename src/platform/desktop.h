#pragma once

// The desktop beyond our own windows: monitors, other applications' windows, and the native
// styles of our windows. Functions may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace zeb {

// A rectangle of the desktop in physical pixels; x and y may be negative.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// A point of the desktop in physical pixels.
struct ScreenPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

struct Monitor {
    std::string name;    // "DISPLAY1", "HDMI-1"
    int64_t handle = 0;  // the identity a browser reports for a shared screen
    ScreenRect rect;
    bool primary = false;
};

// Monitors in the system's enumeration order; monitors that cannot be read are left out.
std::vector<Monitor> desktop_monitors();
// Where the mouse pointer is on the desktop; none when the system cannot tell.
std::optional<ScreenPoint> desktop_pointer_position();
// Visible frame of another application's window; none when the id names no window or the window
// is minimised.
std::optional<ScreenRect> desktop_window_frame(int64_t window_id);
// Not in the taskbar or the window switcher, and never given the focus (a shell window made not
// focused already refuses activation by clicks and moves).
void desktop_set_tool_window(NativeWindow window);
// Left out of screen capture where the platform can do that.
void desktop_exclude_from_capture(NativeWindow window);
// Shows the window above all others without taking focus.
void desktop_show_topmost(NativeWindow window);
// Pointer input passes through the window (true) or reaches it (false). Either way the window
// is raised above all others and kept there, without being shown or focused.
void desktop_set_click_through(NativeWindow window, bool through);

}  // namespace zeb
