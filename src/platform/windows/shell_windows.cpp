// Windows with web views need a web-view runtime, which this build does not carry yet: creating
// one fails with a text saying so, and no window ever exists.

#include "platform/shell.h"

namespace zeb {

namespace {

Failure no_window(const std::string& label) {
    return "no window labelled " + label;
}

}  // namespace

Failure shell_create_window(const WindowOptions&) {
    return "web views are not available in this build";
}

bool shell_has_window(const std::string&) {
    return false;
}

Failure shell_eval(const std::string& label, const std::string&) {
    return no_window(label);
}

Failure shell_show(const std::string& label) {
    return no_window(label);
}

Failure shell_hide(const std::string& label) {
    return no_window(label);
}

Failure shell_set_position(const std::string& label, PhysicalPosition) {
    return no_window(label);
}

Failure shell_set_size(const std::string& label, PhysicalSize) {
    return no_window(label);
}

std::optional<PhysicalPosition> shell_position(const std::string&) {
    return std::nullopt;
}

std::optional<PhysicalSize> shell_size(const std::string&) {
    return std::nullopt;
}

std::optional<double> shell_scale_factor(const std::string&) {
    return std::nullopt;
}

Failure shell_set_ignore_cursor_events(const std::string& label, bool) {
    return no_window(label);
}

Failure shell_start_drag(const std::string& label) {
    return no_window(label);
}

std::optional<NativeWindow> shell_native_window(const std::string&) {
    return std::nullopt;
}

}  // namespace zeb
