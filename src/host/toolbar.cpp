#include "host/toolbar.h"

#include <mutex>

#include "host/floating_windows.h"
#include "host/page_calls.h"
#include "host/page_recovery.h"

namespace zeb {

namespace {

// Puts the toolbar at the rectangle's bottom-left corner at its present scale and size; returns
// that scale.
double move_to_corner(const ScreenRect& rect) {
    auto size = shell_size(kToolbarLabel);
    double h = size ? static_cast<double>(size->height) : 48.0;
    double s = shell_scale_factor(kToolbarLabel).value_or(1.0);
    double x = rect.x + kToolbarMargin * s;
    double y = rect.y + rect.height - kToolbarMargin * s - h;
    (void)shell_set_position(kToolbarLabel, {to_position(x), to_position(y)});
    return s;
}

}  // namespace

void place_toolbar(const HostState& state, const std::string& label, const ScreenRect& rect) {
    if (!shell_has_window(kToolbarLabel)) {
        WindowOptions o = floating_window_options(state.capturable);
        o.label = kToolbarLabel;
        o.page = "toolbar.html";
        o.title = "ZEB Toolbar";
        o.width = 48;
        o.height = 48;
        o.on_page_loaded = toolbar_page_load_handler(state);
        o.on_page_lost = page_lost_handler(state);
        if (shell_has_window(kOverlayLabel)) o.owner = kOverlayLabel;
        if (shell_create_window(o)) return;  // silent: the next placement tries again
    }
    {
        std::lock_guard lock(state.toolbar_label->mutex);
        // The first share with a target always places it, also one without a label.
        if (state.toolbar_label->value != label) {
            state.toolbar_label->value = label;
            double scale = move_to_corner(rect);
            // A monitor of another scale rescales the window once it is there (per-monitor
            // DPI): the margin and the height change with it, so it is placed again.
            if (shell_scale_factor(kToolbarLabel).value_or(1.0) != scale) move_to_corner(rect);
        }
    }
    show_toolbar();
}

void show_toolbar() {
    if (shell_has_window(kToolbarLabel)) show_topmost(kToolbarLabel);
}

void toolbar_layout(const std::string& window_label, double width, double height) {
    double s = shell_scale_factor(window_label).value_or(1.0);
    PhysicalSize size{to_size(width * s), to_size(height * s)};
    auto position = shell_position(window_label);
    auto current = shell_size(window_label);
    if (!position || !current) return;
    (void)shell_set_size(window_label, size);
    double y =
        static_cast<double>(position->y) + current->height - static_cast<double>(size.height);
    (void)shell_set_position(window_label, {position->x, to_position(y)});
}

void toolbar_drag(const std::string& window_label) {
    (void)shell_start_drag(window_label);
}

}  // namespace zeb
