/*
 * Reports how far the shortcuts reach, in the log and in the tray's note. Two handlers are
 * registered, one for limited reach and one for each binding's outcome. Both write the same note,
 * so the later call decides what it says.
 */
#include "host/shortcut_reach.h"

#include "host/log.h"
#include "host/tray_status.h"
#include "platform/hotkeys.h"

namespace zeb {

namespace {

std::string binding_text(const DesktopBinding& binding) {
    if (!binding.reached) return "did not reach the desktop's shortcut service";
    if (binding.trigger.empty()) return "reached the desktop, which bound no keys to it";
    return "bound by the desktop to " + binding.trigger;
}

}  // namespace

void watch_shortcut_reach(const HostState& state) {
    hotkeys_set_limited_handler([state](const std::string& why) {
        write_log("shortcuts work only while an X11 window has focus: " + why);
        set_tray_note(state, kLimitedShortcutNote);
    });
    hotkeys_set_binding_handler([state](const DesktopBinding& binding) {
        write_log("shortcut " + binding.id + " " + binding_text(binding));
        if (binding.id != "toggle") return;
        // Without keys the toggle gets the warning; with keys, the empty text removes the note.
        set_tray_note(state, binding.trigger.empty() ? kUnboundToggleNote : "");
    });
}

}  // namespace zeb
