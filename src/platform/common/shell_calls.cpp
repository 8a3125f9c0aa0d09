#include "platform/common/shell_calls.h"

#include <utility>

#include "platform/common/loop_tasks.h"
#include "platform/common/shell_state.h"
#include "platform/common/tray_registry.h"
#include "platform/common/window_registry.h"
#include "platform/shell.h"

namespace zeb {

// Set before the loop runs, possibly before the shell is built: stored directly.
void shell_set_command_handler(CommandHandler handler) {
    shell_state().command_handler = std::move(handler);
}

// Once the loop has ended, the main thread is ending the process and sends what is queued
// first: a later request, such as the reader's at the end of its input after a "stop", must
// not cut that short.
void shell_exit(int code) {
    auto& s = shell_state();
    if (!s.running) return;
    s.exit_code = code;
    end_loop();
}

void window_closed(const std::string& label) {
    forget_window(label);
    if (window_labels().empty()) shell_exit(0);
}

bool shell_on_loop_thread() {
    return loop::on_loop_thread();
}

void shell_wait_for_room() {
    loop::wait_for_room();
}

bool shell_has_window(const std::string& label) {
    return window_known(label);
}

Failure shell_tray_create(const TrayOptions& options) {
    return tray::create(options);
}

bool shell_tray_exists(const std::string& tray_id) {
    return tray::exists(tray_id);
}

Failure shell_tray_set_tooltip(const std::string& tray_id, const std::string& tooltip) {
    return tray::set_tooltip(tray_id, tooltip);
}

Failure shell_tray_set_item_text(const std::string& tray_id, const std::string& item_id,
                                 const std::string& text) {
    return tray::set_item_text(tray_id, item_id, text);
}

}  // namespace zeb
