#pragma once

// What the entry needs from host mode to build and run the host application.

#include <functional>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/hotkeys.h"
#include "platform/shell.h"

namespace zeb {

// Present in demo mode: the share label given after --demo, if any.
struct DemoRequest {
    std::optional<std::string> label;
};

// What host mode plugs into the host application.
struct HostHooks {
    // The start-up hook, run once the event loop is ready.
    std::function<Failure(const std::optional<DemoRequest>&)> start;
    // Every press and release of a registered global shortcut.
    std::function<void(const Hotkey&, KeyEvent)> on_shortcut;
    // The page commands cmd_stroke, cmd_set_draw, cmd_toolbar_layout and cmd_toolbar_drag.
    CommandHandler page_commands;
    // Run once the event loop has ended, before the process exits: gives the output that is
    // still queued (bye, a last status) a bounded moment to leave.
    std::function<void()> finish;
};

// Takes the message channel, makes the host's state record and returns the hooks, which share
// it. Call once, before the shell is built.
HostHooks make_host_hooks();

}  // namespace zeb
