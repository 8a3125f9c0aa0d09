#pragma once

// The desktop beyond our own windows: monitors, the pointer and other applications' windows.
// Functions may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace zeb
