/*
 * Passes the platform's report of limited shortcuts on to the log and tray, through a handler with
 * its own state copy.
 */
#include "host/shortcut_reach.h"

#include "host/log.h"
#include "host/tray_status.h"
#include "platform/hotkeys.h"

namespace zeb {

void watch_shortcut_reach(const HostState& state) {
    hotkeys_set_limited_handler([state](const std::string& why) {
        write_log("shortcuts work only while an X11 window has focus: " + why);
        set_tray_note(state, kLimitedShortcutNote);
    });
}

}  // namespace zeb
