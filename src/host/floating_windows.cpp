/*
 * Creates the overlay window on demand and lays it over a rectangle, reaching windows through
 * shell calls that take a label. Placement first turns fractional coordinates into whole pixels,
 * then records the result as the target under the placement mutex, and only then moves the window.
 * The callback registered at creation passes the frame the window got to the placement check, with
 * the same shared state.
 */
#include "host/floating_windows.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "host/overlay_placement.h"
#include "host/page_calls.h"
#include "host/page_recovery.h"
#include "product.h"

namespace zeb {

int32_t to_position(double v) {
    // NaN fails both limit comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    // Converting a double outside the integer's range is undefined, so the limits are tested
    // before the cast.
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(r);
}

uint32_t to_size(double v) {
    double r = std::isnan(v) ? 0.0 : std::round(v);
    // Zero, negative and small values end here: 0.4 rounds to 0 and becomes 1.
    if (r < 1) r = 1;
    if (r >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(r);
}

WindowOptions floating_window_options(bool capturable) {
    WindowOptions o;
    o.resizable = false;
    o.visible = false;
    o.transparent = true;
    o.decorations = false;
    o.always_on_top = true;
    o.focused = false;
    o.skip_taskbar = true;
    o.content_protected = !capturable;
    o.all_workspaces = true;
    return o;
}

Failure ensure_overlay(const HostState& state) {
    // An existing window is kept as it is, with the options it was created with.
    if (shell_has_window(kOverlayLabel)) return std::nullopt;
    WindowOptions o = floating_window_options(state.capturable);
    o.label = kOverlayLabel;
    o.page = "index.html";
    o.title = kProductName;
    o.width = 200;
    o.height = 200;
    o.on_page_loaded = overlay_page_load_handler(state);
    o.on_page_lost = page_lost_handler(state);
    o.placed_exactly = true;
    // Captures the state by value because the callback outlives this call; the copy still points
    // to the same placement record.
    o.on_placed = [state](const std::string&, const ScreenRect& frame, const ScreenRect& asked) {
        check_overlay_placement(state, frame, asked);
    };
    if (auto failure = shell_create_window(o)) return failure;
    (void)shell_set_click_through(kOverlayLabel, true);
    return std::nullopt;
}

void place_overlay(const HostState& state, const ScreenRect& rect) {
    PhysicalPosition position{to_position(rect.x), to_position(rect.y)};
    PhysicalSize size{to_size(rect.width), to_size(rect.height)};
    {
        // The lock covers only the record and is released before the shell calls below.
        std::lock_guard lock(state.overlay_placement->mutex);
        auto& placement = state.overlay_placement->value;
        // Stores the rounded values that are really asked for, not the caller's: an x of 10.4 is
        // kept as 10.
        placement.target = ScreenRect{double(position.x), double(position.y), double(size.width),
                                      double(size.height)};
        // The window manager answers this placement afresh: a refusal of it is told again.
        placement.refused.reset();
    }
    for (int i = 0; i < 2; ++i) {
        (void)shell_set_position(kOverlayLabel, position);
        (void)shell_set_size(kOverlayLabel, size);
    }
}

void show_topmost(const std::string& label) {
    (void)shell_show_topmost(label);
}

void set_overlay_interactive(const std::string& label, bool on) {
    (void)shell_set_click_through(label, !on);
}

}  // namespace zeb
