#pragma once

// The toolbar window.

#include <string>

#include "host/host_state.h"
#include "platform/desktop.h"
#include "platform/shell.h"

namespace zeb {

// The toolbar's margin from the target's left and bottom edges, in logical units.
inline constexpr double kToolbarMargin = 16;

// Creates the toolbar if needed, moves it to the target's bottom-left corner when the label
// differs from the last placed one, and shows it.
void place_toolbar(const HostState& state, const std::string& label, const ScreenRect& rect);
// show_topmost on the toolbar, if it exists.
void show_toolbar();
// Resizes the window to width × height logical units, keeping its bottom-left corner.
void toolbar_layout(const std::string& window_label, double width, double height);
// Starts a native drag of the window.
void toolbar_drag(const std::string& window_label);

}  // namespace zeb
