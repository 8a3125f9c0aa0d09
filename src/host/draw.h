#pragma once

// set_draw and the page commands.

#include <string>

#include <nlohmann/json.hpp>

#include "host/draw_state.h"
#include "host/host_state.h"
#include "platform/shell.h"

namespace zeb {

// The only operation that changes the drawing state. The caller must not hold the `draw` lock.
void set_draw(const HostState& state, const DrawState& next);

// The page commands against an explicit state: cmd_stroke, cmd_set_draw, cmd_toolbar_layout,
// cmd_toolbar_drag. Missing or wrongly typed arguments are rejected with
// "invalid args `ARG` for command `COMMAND`: …".
CommandReply run_page_command(const HostState& state, const std::string& window_label,
                              const std::string& command, const nlohmann::json& args);

}  // namespace zeb
