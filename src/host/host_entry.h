#pragma once

// What the entry needs from host mode to build and run the host application.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/failure.h"
#include "platform/hotkeys.h"
#include "platform/shell.h"

namespace zeb {

// Present in demo mode: the share label given after --demo, if any.
struct DemoRequest {
    std::optional<std::string> label;
};

// The start-up hook of the host application, run once the event loop is ready.
Failure host_start(const std::optional<DemoRequest>& demo);
// Every press and release of a registered global shortcut.
void on_shortcut(const Hotkey& hotkey, KeyEvent event);
// The page commands cmd_stroke, cmd_set_draw, cmd_toolbar_layout and cmd_toolbar_drag.
CommandReply handle_page_command(const std::string& window_label, const std::string& command,
                                 const nlohmann::json& args);

}  // namespace zeb
