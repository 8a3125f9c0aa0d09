#pragma once

// Telling the presenter where the drawing is when the share's captured size fitted several
// monitors, and moving it on by hand from the tray, the notice or the shortcut.

#include "host/host_state.h"
#include "host/share_target.h"

namespace zeb {

inline constexpr const char* kMonitorNoticeId = "monitor-guess";
inline constexpr const char* kMonitorNoticeBody =
    "stejnou velikost má více monitorů – pokud sdílíte jiný, přesuňte kreslení na další monitor";

// After a share: a guessed monitor is named in a notice that replaces the one shown; any other
// outcome takes the shown one away.
void notice_share_monitor(const HostState& state, const ShareResolution& resolution);
// Moves the overlay and the toolbar to the next monitor; the status says where, and so does the
// notice when the monitor was a guess.
void move_to_next_monitor_by_hand(const HostState& state);
// In a Wayland session, binds the move as a shortcut of the desktop's global-shortcuts service,
// suggesting Ctrl+Alt+M. Call before the toggle is registered.
void offer_move_shortcut(const HostState& state);

}  // namespace zeb
