#include <string>

#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/desktop.h"

namespace zeb {

using fake::lock_world;
using fake::record;
using fake::world_unlocked;

namespace {

// Runs f on the window with this native handle, recording the call under its label.
template <class F>
void on_native(const char* name, NativeWindow native, F f) {
    auto lock = lock_world();
    for (auto& [label, window] : world_unlocked().windows) {
        if (window.native == native) {
            record(std::string(name) + " " + label);
            f(window);
            return;
        }
    }
    record(std::string(name) + " ?");
}

}  // namespace

std::vector<Monitor> desktop_monitors() {
    auto lock = lock_world();
    return world_unlocked().monitors;
}

std::optional<ScreenPoint> desktop_pointer_position() {
    auto lock = lock_world();
    return world_unlocked().pointer;
}

std::optional<ScreenRect> desktop_window_frame(int64_t window_id) {
    auto lock = lock_world();
    auto& world = world_unlocked();
    auto it = world.foreign_windows.find(window_id);
    if (it == world.foreign_windows.end() || world.minimised_windows.contains(window_id)) {
        return std::nullopt;
    }
    return it->second;
}

void desktop_set_tool_window(NativeWindow window) {
    on_native("tool_window", window, [](fake::Window& w) { w.tool_window = true; });
}

void desktop_exclude_from_capture(NativeWindow window) {
    on_native("exclude_capture", window, [](fake::Window& w) { w.capture_excluded = true; });
}

void desktop_show_topmost(NativeWindow window) {
    on_native("show_topmost", window, [](fake::Window& w) { w.visible = true; });
}

void desktop_set_click_through(NativeWindow window, bool through) {
    on_native(through ? "click_through_on" : "click_through_off", window,
              [&](fake::Window& w) { w.click_through = through; });
}

}  // namespace zeb
