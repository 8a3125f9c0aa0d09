// The application: the event loop on the main thread with its start-up hook, and the ways it
// ends.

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

Failure shell_build(const ShellConfig& config) {
    if (!win32::start_loop_tasks()) {
        return "cannot create the event loop's window: " +
               system_error_text(static_cast<int>(GetLastError()));
    }
    shell().config = config;
    return std::nullopt;
}

// Set before the loop runs, possibly before the shell is built: stored directly.
void shell_set_command_handler(CommandHandler handler) {
    shell().command_handler = std::move(handler);
}

// Messages posted before the loop starts wait in the queue, so the hook may already hand work
// to the loop and ask it to end.
Expected<int> shell_run(const std::function<Failure()>& on_ready) {
    auto& s = shell();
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
    if (s.late_failure) return Expected<int>::fail(*s.late_failure);
    return Expected<int>::ok(s.exit_code.load());
}

// The quit message is posted by the loop thread itself, behind the work handed over before.
// Once the loop has ended, the main thread is ending the process and sends what is queued
// first: a later request, such as the reader's at the end of its input after a "stop", must
// not cut that short.
void shell_exit(int code) {
    auto& s = shell();
    if (!s.running) return;
    s.exit_code = code;
    loop::post_to_loop([code] { PostQuitMessage(code); });
}

bool shell_on_loop_thread() {
    return loop::on_loop_thread();
}

void shell_wait_for_room() {
    loop::wait_for_room();
}

}  // namespace zeb
