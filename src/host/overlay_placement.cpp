/*
 * Judges a settled overlay frame against the last target and turns the result into log lines and a
 * covered or uncovered status. The decision and the placement record change together under one
 * lock. Logging and status calls follow from local copies, once that lock is released.
 */
#include "host/overlay_placement.h"

#include <cmath>
#include <mutex>

#include "host/log.h"
#include "host/tray_status.h"

namespace zeb {

namespace {

// Rounds to an integer first, so the text has neither decimals nor "-0".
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
    bool back_in_place = false;
    {
        std::lock_guard lock(state.overlay_placement->mutex);
        auto& placement = state.overlay_placement->value;
        if (!placement.target || !(*placement.target == asked)) return;
        target = *placement.target;
        if (frame == target) {
            back_in_place = placement.off_target;
            placement.off_target = false;
            placement.refused.reset();
        } else {
            placement.off_target = true;
            // With target 1920×1080 at (0, 0), a frame of 1920×1048 at (0, 32) warns once; the
            // same frame again stops here, a different one warns anew.
            if (placement.refused == frame) return;
            placement.refused = frame;
        }
    }
    if (frame == target) {
        if (back_in_place) write_log("the overlay lies at " + rect_text(frame) + " as asked");
        uncover_status(state);
        return;
    }
    write_log("the window manager placed the overlay at " + rect_text(frame) + " instead of " +
              rect_text(target));
    cover_status(state, kMisplacedOverlayText);
}

}  // namespace zeb
