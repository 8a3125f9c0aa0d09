#pragma once

// The status the tray shows and the extension hears.

#include <string>

#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kTrayId = "zeb-tray";
// The menu's first item, which shows the status.
inline constexpr const char* kStatusItem = "status";

// "Kreslí na: " and the description of what the drawing lies over.
std::string drawing_on_text(const std::string& where);
// Tray item text, tooltip and a "status" message to the extension.
void set_status(const HostState& state, bool ok, const std::string& info);
// Shows the warning (not ok) instead of the status until the status is set again or
// uncover_status takes the warning back.
void cover_status(const HostState& state, const std::string& warning);
// Takes back the warning of cover_status: the status it covered shows again. Nothing while no
// warning shows.
void uncover_status(const HostState& state);
// Adds a lasting second line to the tray's tooltip, kept under every later status.
void set_tray_note(const HostState& state, const std::string& note);

}  // namespace zeb
