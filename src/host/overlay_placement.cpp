#include "host/overlay_placement.h"

#include <cmath>
#include <mutex>

#include "host/log.h"
#include "host/tray_status.h"

namespace zeb {

namespace {

std::string whole(double v) {
    return std::to_string(std::llround(v));
}

}  // namespace

std::string rect_text(const ScreenRect& rect) {
    return whole(rect.width) + "×" + whole(rect.height) + " at (" + whole(rect.x) + ", " +
           whole(rect.y) + ")";
}

void check_overlay_placement(const HostState& state, const ScreenRect& frame,
                             const ScreenRect& asked) {
    ScreenRect target;
    bool was_refused = false;
    {
        std::lock_guard lock(state.overlay_placement->mutex);
        auto& placement = state.overlay_placement->value;
        if (!placement.target || !(*placement.target == asked)) return;
        target = *placement.target;
        if (frame == target) {
            was_refused = placement.refused.has_value();
            placement.refused.reset();
        } else {
            if (placement.refused == frame) return;
            placement.refused = frame;
        }
    }
    if (frame == target) {
        if (was_refused) write_log("the overlay lies at " + rect_text(frame) + " as asked");
        return;
    }
    write_log("the window manager placed the overlay at " + rect_text(frame) + " instead of " +
              rect_text(target));
    set_status(state, false, kMisplacedOverlayText);
}

}  // namespace zeb
