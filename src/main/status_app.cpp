/*
 * Shows a finished registration record in a window: the record becomes a script first, then the
 * shell is built, and the window opens from the start callback of shell_run.
 */
#include <cstdlib>

#include "main/applications.h"
#include "register/status_window.h"

namespace zeb {

int run_status_app(const ShellConfig& config, const StatusRecord& record, std::ostream& err) {
    const std::string script = status_script(record);
    if (auto failure = shell_build(config)) {
        err << "failed to start: " << *failure << "\n";
        return EXIT_FAILURE;
    }
    auto exit_code = shell_run([&] { return open_status_window(script); });
    if (!exit_code) {
        err << "failed to start: " << exit_code.error << "\n";
        return EXIT_FAILURE;
    }
    return *exit_code.value;
}

}  // namespace zeb
