/*
 * Installs the key and page handlers, then builds the shell and runs it with the host's start
 * hook, turning either failure into a message and EXIT_FAILURE.
 */
#include <cstdlib>

#include "main/applications.h"
#include "platform/hotkeys.h"

namespace zeb {

int run_host_app(const ShellConfig& config, const std::optional<DemoRequest>& demo,
                 const HostHooks& hooks, std::ostream& err) {
    hotkeys_set_handler(hooks.on_shortcut);
    shell_set_command_handler(hooks.page_commands);
    if (auto failure = shell_build(config)) {
        err << "failed to start overlay: " << *failure << "\n";
        return EXIT_FAILURE;
    }
    auto exit_code = shell_run([&] { return hooks.start(demo); });
    // Comes before the error check, so a failed run is finished too.
    if (hooks.finish) hooks.finish();
    if (!exit_code) {
        err << "failed to start overlay: " << exit_code.error << "\n";
        return EXIT_FAILURE;
    }
    return *exit_code.value;
}

}  // namespace zeb
