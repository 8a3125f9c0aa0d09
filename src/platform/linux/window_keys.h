#pragma once

// Wayland sessions: the drawing keys as key events of our own focused window.

#include <cstdint>

#include "platform/hotkeys.h"

namespace zeb::gtk {

// A key event of one of our windows (X11 key code and modifier state): when it is a registered
// drawing key, hands it to the shortcut handler like a grabbed key and returns true.
bool window_key(uint8_t keycode, uint16_t state, KeyEvent event);

}  // namespace zeb::gtk
