#pragma once

// System-wide keyboard shortcuts.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/failure.h"

namespace zeb {

enum HotkeyModifier : uint32_t {
    kModAlt = 1U << 0,
    kModCtrl = 1U << 1,
    kModShift = 1U << 2,
    kModSuper = 1U << 3,  // the Windows logo key
};

struct Hotkey {
    uint32_t modifiers = 0;  // HotkeyModifier bits
    std::string code;        // the key as a W3C KeyboardEvent.code value, "KeyD", "Escape"

    bool operator==(const Hotkey&) const = default;
};

enum class KeyEvent { pressed, released };

// Every press and release of a registered shortcut goes to this handler, on the event-loop thread.
void hotkeys_set_handler(std::function<void(const Hotkey&, KeyEvent)> handler);
// Registration may be called from any thread and returns its outcome; it never waits for the
// event loop, so a caller on another thread cannot deadlock with the loop thread.
Failure hotkeys_register(const Hotkey& hotkey);
Failure hotkeys_unregister(const Hotkey& hotkey);

}  // namespace zeb
