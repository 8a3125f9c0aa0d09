#pragma once

// Moving the overlay to another monitor by hand: on Wayland the share names no monitor, so the
// captured size may fit several and the presenter picks from the tray.

#include <optional>
#include <string>

#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kMoveMonitorItem = "next-monitor";
inline constexpr const char* kMoveMonitorText = "Přesunout kreslení na další monitor";

// Places the overlay and the toolbar on the monitor after the current one (in enumeration
// order, round) and returns its description for the status. Nothing, and none, while the
// overlay is on no monitor.
std::optional<std::string> move_to_next_monitor(const HostState& state);

}  // namespace zeb
