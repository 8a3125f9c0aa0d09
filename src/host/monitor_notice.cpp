/*
 * Tells the presenter which monitor carries the drawing when that was a guess, and moves it on by
 * hand. A share's outcome raises the notice or, in a Wayland session, withdraws it. The notice's
 * button and the desktop shortcut lead to the same move, which sets the status and raises the
 * notice again while the guess stands.
 */
#include "host/monitor_notice.h"

#include <mutex>

#include "host/monitor_move.h"
#include "host/tray_status.h"
#include "platform/hotkeys.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace zeb {

namespace {

void show_notice(const HostState& state, const std::string& description) {
    Notice notice;
    notice.id = kMonitorNoticeId;
    notice.summary = drawing_on_text(description);
    notice.body = kMonitorNoticeBody;
    notice.actions = {{kMoveMonitorItem, kMoveMonitorText}};
    // Holds a copy of the state, as the button may be pressed long after this call; copies share
    // the same handles.
    notice.on_action = [state](const std::string& action) {
        if (action == kMoveMonitorItem) move_to_next_monitor_by_hand(state);
    };
    shell_notify(notice);
}

// Takes the monitor_target lock itself, so the caller must not hold it.
bool guessed(const HostState& state) {
    std::lock_guard lock(state.monitor_target->mutex);
    const auto& monitor = state.monitor_target->value;
    return monitor && monitor->guessed;
}

}  // namespace

void notice_share_monitor(const HostState& state, const ShareResolution& resolution) {
    if (resolution.guessed) {
        show_notice(state, resolution.text);
    } else if (system_wayland_session()) {
        // Only there is a monitor ever guessed.
        shell_withdraw_notice(kMonitorNoticeId);
    }
}

void move_to_next_monitor_by_hand(const HostState& state) {
    auto description = move_to_next_monitor(state);
    if (!description) return;
    set_status(state, true, *description);
    // The move replaces the rectangle alone, so a guess stays a guess afterwards.
    if (guessed(state)) show_notice(state, *description);
}

void offer_move_shortcut(const HostState& state) {
    if (!system_wayland_session()) return;
    hotkeys_add_desktop_shortcut({kMoveMonitorItem, kMoveMonitorText},
                                 Hotkey{kModCtrl | kModAlt, "KeyM"},
                                 [state] { move_to_next_monitor_by_hand(state); });
}

}  // namespace zeb
