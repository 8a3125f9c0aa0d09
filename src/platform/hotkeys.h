#pragma once

// System-wide keyboard shortcuts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The W3C KeyboardEvent.code values a shortcut may end in, in their canonical spelling. Every
// implementation maps each of them to a native key. The position in this list is part of the
// shortcut id, so new codes go at the end.
// clang-format off
inline constexpr std::array<std::string_view, 117> kHotkeyKeyCodes = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL",
    "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX",
    "KeyY", "KeyZ",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
    "Digit9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
    "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7",
    "Numpad8", "Numpad9",
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Equal", "Minus", "Period",
    "Quote", "Semicolon", "Slash", "IntlBackslash", "Backspace", "CapsLock", "Enter", "Space",
    "Tab", "Delete", "End", "Home", "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft",
    "ArrowRight", "ArrowUp", "NumLock", "NumpadAdd", "NumpadDecimal", "NumpadDivide", "NumpadEnter",
    "NumpadEqual", "NumpadMultiply", "NumpadSubtract", "Escape", "PrintScreen", "ScrollLock",
    "Pause", "ContextMenu", "AudioVolumeDown", "AudioVolumeMute", "AudioVolumeUp", "MediaPlayPause",
    "MediaStop", "MediaTrackNext", "MediaTrackPrevious",
};
// clang-format on

// The position of a code in kHotkeyKeyCodes, spelt exactly as there; none for any other text.
constexpr std::optional<size_t> hotkey_code_index(std::string_view code) {
    for (size_t i = 0; i < kHotkeyKeyCodes.size(); ++i) {
        if (kHotkeyKeyCodes[i] == code) return i;
    }
    return std::nullopt;
}

enum class KeyEvent { pressed, released };

// How far a shortcut must reach: the whole desktop, whatever window has the focus, or only while
// drawing, when the overlay may hold the keyboard focus itself.
enum class HotkeyReach { desktop, while_drawing };

// What the desktop's own global-shortcuts service (a Wayland session's portal) lists one of the
// program's shortcuts as. The desktop keeps the keys the user gave a shortcut under its id, from
// one run to the next.
struct DesktopShortcutName {
    std::string id;
    std::string description;  // what the desktop shows for it

    bool operator==(const DesktopShortcutName&) const = default;
};

// Every press and release of a registered shortcut goes to this handler, on the event-loop thread.
void hotkeys_set_handler(std::function<void(const Hotkey&, KeyEvent)> handler);
// Registration may be called from any thread and returns its outcome. It never waits for the
// event loop, so a caller may hold its own locks across it, also on the loop thread.
// A shortcut that reaches the desktop goes to the desktop's own global-shortcuts service, where
// there is one, under `name`, beside those of other names: a hotkey registered under the id of
// another takes that one's place there. Registering one without an id fails there.
Failure hotkeys_register(const Hotkey& hotkey, HotkeyReach reach = HotkeyReach::desktop,
                         const DesktopShortcutName& name = {});
Failure hotkeys_unregister(const Hotkey& hotkey);
// A shortcut for the desktop's own global-shortcuts service alone: bound beside the desktop-wide
// shortcuts, in the same session, with `hotkey` as the suggested keys. Each press calls on_press
// on the event-loop thread. Where the desktop has no such service it is not bound. Call before
// registering the desktop-wide shortcuts.
void hotkeys_add_desktop_shortcut(const DesktopShortcutName& name, const Hotkey& hotkey,
                                  std::function<void()> on_press);
// Whether the hotkey, registered to reach the desktop, was handed to the desktop's own
// global-shortcuts service rather than grabbed: the desktop decides its keys, and reports them
// to the binding handler once it has.
bool hotkeys_bound_by_desktop(const Hotkey& hotkey);

// What the desktop's global-shortcuts service made of a shortcut handed to it.
struct DesktopBinding {
    std::string id;        // the id of the shortcut's DesktopShortcutName
    bool reached = false;  // the desktop lists the shortcut as the program's
    std::string trigger;   // the keys the desktop shows for it; empty when it bound none
};
// Called on the event-loop thread each time the desktop says what it bound: after registering a
// desktop-wide hotkey, and when the user changes the keys in the desktop's settings.
void hotkeys_set_binding_handler(std::function<void(const DesktopBinding&)> handler);
// Called at most once, on the event-loop thread, when the system can deliver desktop-wide
// shortcuts only while one of the X11 windows has the focus (a Wayland desktop without a
// global-shortcuts service); `why` says so in English.
void hotkeys_set_limited_handler(std::function<void(const std::string& why)> handler);

}  // namespace zeb
