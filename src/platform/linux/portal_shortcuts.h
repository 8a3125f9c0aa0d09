#pragma once

// The toggle as a desktop-wide shortcut through the desktop's GlobalShortcuts portal, for Wayland
// sessions, where X11 key grabs fire only while an X11 window has the focus; other shortcuts of
// that portal alone are bound beside it, in the same session.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

namespace zeb::portal {

struct ToggleEvents {
    // A press or release of the bound shortcut, on the portal's own thread.
    std::function<void(const Hotkey&, KeyEvent)> on_event;
    // The portal refused or failed the binding, in English; on the portal's own thread.
    std::function<void(const std::string& why)> on_failed;
    // What the desktop bound for each of the session's shortcuts, once it has said so, and again
    // when the user changes the keys; on the portal's own thread.
    std::function<void(const DesktopBinding&)> on_bound;
};

// Another shortcut of the portal session, with its own id and description.
struct DesktopShortcut {
    std::string id;
    std::string description;
    Hotkey hotkey;                   // the suggested keys
    std::function<void()> on_press;  // on the loop thread
};

// Binds the shortcut beside the toggle in every portal session opened from now on.
void add_shortcut(DesktopShortcut shortcut);
// Why the portal cannot be used; none when the session bus offers it. Asks the bus once, with
// the application id registered first where the portal asks for one, then remembers.
std::optional<std::string> unavailable();
// Binds the hotkey as the toggle, with its keys as the preferred trigger, where the desktop has
// not bound the toggle before. Binding the hotkey that is bound already changes nothing; another
// one opens the portal session anew, under the same name, so the desktop keeps the keys the user
// gave it.
// Returns at once; the portal answers on its own thread.
void bind_toggle(const Hotkey& hotkey, ToggleEvents events);
// Whether the hotkey is the one handed to the portal.
bool is_toggle(const Hotkey& hotkey);
// "CTRL+ALT+d": the portal's trigger text for the hotkey; none for a key X11 cannot name.
std::optional<std::string> trigger_text(const Hotkey& hotkey);

}  // namespace zeb::portal
