// The application: the event loop on the main thread with its start-up hook, and the ways it
// ends.

#include "platform/common/shell_calls.h"
#include "platform/common/shell_state.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"

namespace zeb {

using win32::shell;

namespace win32 {

Shell& shell() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Shell;
    return *instance;
}

}  // namespace win32

// The quit message is posted by the loop thread itself, behind the work handed over before.
void end_loop() {
    loop::post_to_loop([] { PostQuitMessage(0); });
}

Failure shell_build(const ShellConfig& config) {
    if (!win32::start_loop_tasks()) {
        return "cannot create the event loop's window: " +
               system_error_text(static_cast<int>(GetLastError()));
    }
    shell_state().config = config;
    return std::nullopt;
}

// Messages posted before the loop starts wait in the queue, so the hook may already hand work
// to the loop and ask it to end.
Expected<int> shell_run(const std::function<Failure()>& on_ready) {
    auto& s = shell_state();
    s.running = true;
    Failure ready_failure = on_ready();
    if (!ready_failure) {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    s.running = false;
    (void)win32::remove_tray_icons();
    loop::close_loop_tasks();
    if (ready_failure) return Expected<int>::fail(*ready_failure);
    if (shell().late_failure) return Expected<int>::fail(*shell().late_failure);
    return Expected<int>::ok(s.exit_code.load());
}

}  // namespace zeb
