#pragma once

// Telling the presenter when the toggle cannot reach the whole desktop.

#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kLimitedShortcutNote =
    "zkratka pro kreslení funguje jen, když má fokus okno X11 (plocha nenabízí globální zkratky)";

// From now on, a report of the platform that shortcuts reach only X11 windows is written to the
// log and kept in the tray's tooltip.
void watch_shortcut_reach(const HostState& state);

}  // namespace zeb
