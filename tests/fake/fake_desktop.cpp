/*
 * Answers desktop queries from the shared fake world, returning copies made under its lock, so
 * callers hold no reference into it.
 */
#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/desktop.h"

namespace zeb {

using fake::lock_world;
using fake::world_unlocked;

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
    // A minimised window is known yet has no frame, the same answer as for an unknown id.
    if (it == world.foreign_windows.end() || world.minimised_windows.contains(window_id)) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace zeb
