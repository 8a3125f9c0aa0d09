#pragma once

// The overlay and toolbar windows: their options, the overlay's creation, placement and stacking.

#include <cstdint>
#include <string>

#include "host/host_state.h"
#include "platform/desktop.h"
#include "platform/failure.h"
#include "platform/shell.h"

namespace zeb {

// Rounded to the nearest whole number (halves away from zero), NaN as 0, saturating.
int32_t to_position(double v);
// As to_position, raised to at least 1, saturating at the unsigned 32-bit maximum.
uint32_t to_size(double v);

// The options shared by the overlay and toolbar windows (hidden, transparent, undecorated, on
// top, unfocused, tool windows out of the taskbar, on all desktops, capture-protected unless
// capturable).
WindowOptions floating_window_options(bool capturable);

// The existing `overlay` window, or creates it (empty result); the shell's error text otherwise.
Failure ensure_overlay(const HostState& state);
// Lays the overlay over the rectangle (physical pixels): position then size, the pair issued
// twice. Where the window manager puts it instead is checked once its geometry has settled.
void place_overlay(const HostState& state, const ScreenRect& rect);
// Shows the window above all others without taking focus; nothing when it does not exist.
void show_topmost(const std::string& label);
// Drawing state (receives the pointer) or click-through state; nothing when it does not exist.
void set_overlay_interactive(const std::string& label, bool on);

}  // namespace zeb
