#pragma once

// Whether the window manager put the overlay where it was asked to lie.

#include <string>

#include "host/host_state.h"
#include "platform/desktop.h"

namespace zeb {

inline constexpr const char* kMisplacedOverlayText =
    "správce oken nedovolil položit kreslení přesně přes sdílenou plochu – kresby mohou být "
    "posunuté";

// "1920×1048 at (0, 32)".
std::string rect_text(const ScreenRect& rect);
// Compares the overlay's settled frame with its last target. A frame the window manager chose
// instead is logged and covers the status with a warning, once for each such frame of a
// placement; the overlay back in place is logged and the status it covered shows again. A frame
// settled while the window was last asked for another geometry answers an earlier placement, with
// the target's own still on its way: it is not judged.
void check_overlay_placement(const HostState& state, const ScreenRect& frame,
                             const ScreenRect& asked);

}  // namespace zeb
