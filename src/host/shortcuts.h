#pragma once

// Drawing shortcuts.

#include "host/host_state.h"
#include "platform/hotkeys.h"

namespace zeb {

// Unregisters every registered shortcut, then registers the toggle (and, when `on`, every other
// KeyMap entry), logging each step. Holds `registered`, and `keys` inside it.
void register_shortcuts(const HostState& state, bool on);

// The shortcut handler against an explicit state.
void run_shortcut(const HostState& state, const Hotkey& hotkey, KeyEvent event);

}  // namespace zeb
