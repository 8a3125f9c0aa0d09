#include "platform/common/shell_state.h"

namespace zeb {

ShellState& shell_state() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new ShellState;
    return *instance;
}

bridge::CommandAnswer page_command_answer(const std::string& label) {
    return [label](const std::string& command, const std::string& args_json) {
        const CommandHandler& handler = shell_state().command_handler;
        if (!handler) return CommandReply::fail("no command handler");
        return handler(label, command, args_json);
    };
}

}  // namespace zeb
