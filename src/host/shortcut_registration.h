#pragma once

// The drawing shortcuts registered with the system, and what each one does.

#include <optional>
#include <string>

#include "host/host_state.h"
#include "platform/hotkeys.h"

namespace zeb {

// What the desktop's own shortcut service shows for the toggle, which it lists under the action's
// name.
inline constexpr const char* kToggleDescription = "Kreslení zapnout / vypnout";

// Unregisters every registered shortcut, then registers the toggle (and, while drawing is on,
// every other KeyMap entry), logging each step. Holds `registered`, and `keys` inside it; reads
// the drawing flag inside both, so the last registration always matches the last change.
void register_shortcuts(const HostState& state);

// The action registered under the shortcut now; none when it is not registered.
std::optional<std::string> registered_action(const HostState& state, const Hotkey& hotkey);

}  // namespace zeb
