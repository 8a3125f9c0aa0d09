#pragma once

// The one handler of shortcut presses and releases (hotkeys_set_handler), the same in both
// shells: whichever thread notices a key hands it to the loop, where the handler runs.

#include "platform/hotkeys.h"

namespace zeb {

// Runs the handler with the shortcut and its event on the loop thread.
void deliver_hotkey(const Hotkey& hotkey, KeyEvent event);

}  // namespace zeb
