#pragma once

// Changes of the drawing state: set_draw, turning drawing off, and the shortcut actions.

#include "host/draw_state.h"
#include "host/host_state.h"
#include "platform/hotkeys.h"

namespace zeb {

// The only operation that changes the drawing state. The caller must not hold the `draw` lock.
void set_draw(const HostState& state, const DrawState& next);

// Turns drawing off through set_draw, copying the state under the `draw` lock first.
void turn_drawing_off(const HostState& state);

// A press of a registered shortcut: its action applied to the drawing state. Releases and
// shortcuts not registered now are ignored.
void run_shortcut(const HostState& state, const Hotkey& hotkey, KeyEvent event);

}  // namespace zeb
