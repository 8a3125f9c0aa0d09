#pragma once

// The commands the pages send: cmd_stroke, cmd_set_draw, cmd_toolbar_layout, cmd_toolbar_drag.

#include <string>

#include <nlohmann/json.hpp>

#include "host/host_state.h"
#include "platform/shell.h"

namespace zeb {

// Runs one page command from the window with the label. Missing or wrongly typed arguments are
// rejected with "invalid args `ARG` for command `COMMAND`: …".
CommandReply run_page_command(const HostState& state, const std::string& window_label,
                              const std::string& command, const nlohmann::json& args);

}  // namespace zeb
