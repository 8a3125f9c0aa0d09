#pragma once

// The state of the application that both shells keep alike, and the answer to a page's command
// that both give.

#include <atomic>
#include <string>

#include "platform/common/page_bridge.h"
#include "platform/shell.h"

namespace zeb {

// Set before the loop runs, except the flags, which any thread may read.
struct ShellState {
    ShellConfig config;
    CommandHandler command_handler;
    std::atomic<bool> running = false;
    std::atomic<int> exit_code = 0;
};

ShellState& shell_state();

// Answers the commands of the page in the window with the label: the command handler does, or
// a failure says that none is set. On the loop thread.
bridge::CommandAnswer page_command_answer(const std::string& label);

}  // namespace zeb
