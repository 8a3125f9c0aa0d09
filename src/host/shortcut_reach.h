#pragma once

// Telling the presenter when the toggle cannot reach the whole desktop, and what the desktop's
// own shortcut service bound.

#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kLimitedShortcutNote =
    "zkratka pro kreslení funguje jen, když má fokus okno X11 (plocha nenabízí globální zkratky)";
inline constexpr const char* kUnboundToggleNote =
    "plocha zkratce pro kreslení nepřiřadila klávesy – kreslení zapnete tužkou na panelu "
    "nástrojů, vypnete klávesou Esc";

// From now on, a report of the platform that shortcuts reach only X11 windows is written to the
// log and kept in the tray's tooltip; so is a toggle the desktop bound no keys to. What the
// desktop bound for each shortcut is logged.
void watch_shortcut_reach(const HostState& state);

}  // namespace zeb
