#include "host/monitor_move.h"

#include <mutex>

#include "host/floating_windows.h"
#include "host/page_calls.h"
#include "host/share_target.h"
#include "host/toolbar.h"

namespace zeb {

std::optional<std::string> move_to_next_monitor(const HostState& state) {
    if (!shell_has_window(kOverlayLabel)) return std::nullopt;
    auto monitors = desktop_monitors();
    if (monitors.empty()) return std::nullopt;
    std::size_t next = 0;
    {
        // Read and replaced under one lock, so a share announced meanwhile is not overwritten.
        std::lock_guard lock(state.monitor_target->mutex);
        auto& current = state.monitor_target->value;
        if (!current) return std::nullopt;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].rect == current->rect) {
                next = (i + 1) % monitors.size();
                break;
            }
        }
        current->rect = monitors[next].rect;
    }
    const Monitor& target = monitors[next];
    place_overlay(state, target.rect);
    show_topmost(kOverlayLabel);
    // The toolbar's placement key names the monitor, so it goes to that monitor's corner.
    place_toolbar(state, "monitor:" + target.name, target.rect);
    return monitor_description(target);
}

}  // namespace zeb
