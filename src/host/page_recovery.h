#pragma once

// A page whose process ended (it crashed, or was killed) is loaded again by the shell. Until it
// has loaded, it counts as not there: the overlay's messages are queued again. When it is back,
// the host gives it again what it had given it before: the drawing state, and the toolbar's
// key labels. The toolbar gets those on every load, as labels sent before its page was there
// would otherwise be missing.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/host_state.h"

namespace zeb {

// The shell's on_page_lost for the overlay and the toolbar.
std::function<void(const std::string& label)> page_lost_handler(const HostState& state);
// Keeps the labels of the last "config" message for a toolbar page that comes back.
void remember_key_labels(const HostState& state, const nlohmann::json& labels);
// The toolbar's page-load handler: on every load, the drawing state and the last labels.
std::function<void(const std::string& label)> toolbar_page_load_handler(const HostState& state);

}  // namespace zeb
