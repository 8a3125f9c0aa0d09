#pragma once

// The tray icon and its menu.

#include <string>

#include "host/host_state.h"
#include "platform/failure.h"

namespace zeb {

// Creates the tray icon and its menu, and remembers the status item for set_status.
Failure create_tray(const HostState& state);
// The tray menu handler: "quit" (bye, then exit 0), "stop-draw" and, on Wayland, the move to
// the next monitor.
void handle_menu(const HostState& state, const std::string& id);

}  // namespace zeb
