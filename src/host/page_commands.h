#pragma once

// The commands the pages send: cmd_stroke, cmd_set_draw, cmd_toolbar_layout, cmd_toolbar_drag.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/host_state.h"
#include "platform/shell.h"

namespace zeb {

// Runs one page command from the window with the label. Missing or wrongly typed arguments are
// rejected with "invalid args `ARG` for command `COMMAND`: …".
CommandReply run_page_command(const HostState& state, const std::string& window_label,
                              const std::string& command, const nlohmann::json& args);
// The same with the arguments as the page's JSON text, read like every incoming body: an object
// nested at most kMaxJsonDepth deep, or the command is rejected.
CommandReply run_page_command_text(const HostState& state, const std::string& window_label,
                                   const std::string& command, std::string_view args_json);

}  // namespace zeb
