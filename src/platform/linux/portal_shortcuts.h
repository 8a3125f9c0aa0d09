#pragma once

// The program's desktop-wide shortcuts through the desktop's GlobalShortcuts portal, for Wayland
// sessions, where X11 key grabs fire only while an X11 window has the focus. All of them are
// bound in one portal session, each under its own id.

#include <functional>
#include <optional>
#include <string>

#include "platform/hotkeys.h"

namespace zeb::portal {

// What the session's shortcuts report, on the portal's own thread.
struct SessionEvents {
    // The portal refused or failed the binding, in English.
    std::function<void(const std::string& why)> on_failed;
    // What the desktop bound for each of the session's shortcuts, once it has said so, and again
    // when the user changes the keys.
    std::function<void(const DesktopBinding&)> on_bound;
};

// One shortcut of the portal session.
struct DesktopShortcut {
    DesktopShortcutName name;
    Hotkey hotkey;  // the suggested keys
    // Each press and release, on the portal's own thread.
    std::function<void(KeyEvent)> on_event;
};

// Binds the shortcut in every portal session opened from now on.
void add_shortcut(DesktopShortcut shortcut);
// Why the portal cannot be used; none when the session bus offers it. Asks the bus once, with
// the application id registered first where the portal asks for one, then remembers.
std::optional<std::string> unavailable();
// Binds the shortcut in place of the one of the same id, beside the others, with its keys as the
// preferred trigger where the desktop has not bound that id before. The same keys and
// description under an id bound already change nothing; anything else opens the portal session
// anew, under the same name, so the desktop keeps the keys the user gave it.
// Returns at once; the portal answers on its own thread.
void bind(DesktopShortcut shortcut, SessionEvents events);
// "CTRL+ALT+d": the portal's trigger text for the hotkey; none for a key X11 cannot name.
std::optional<std::string> trigger_text(const Hotkey& hotkey);

}  // namespace zeb::portal
