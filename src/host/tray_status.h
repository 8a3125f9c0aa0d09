#pragma once

// The tray icon: its status text and its menu.

#include <string>

#include "host/host_state.h"
#include "platform/failure.h"

namespace zeb {

inline constexpr const char* kTrayId = "zeb-tray";

// Creates the tray icon and its menu, and remembers the status item for set_status.
Failure create_tray(const HostState& state);
// Tray item text, tooltip and a "status" message to the extension.
void set_status(const HostState& state, bool ok, const std::string& info);
// Adds a lasting second line to the tray's tooltip, kept under every later status.
void set_tray_note(const HostState& state, const std::string& note);
// The tray menu handler: "quit" (bye, then exit 0) and "stop-draw".
void handle_menu(const HostState& state, const std::string& id);

}  // namespace zeb
