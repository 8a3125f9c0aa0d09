#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/hotkeys.h"

namespace zeb {

// Parses "Ctrl+Alt+KeyD": modifiers and one W3C key code joined by "+", case-insensitive.
// None for anything else (no key, two keys, an empty token, an unknown name).
std::optional<Hotkey> parse_shortcut(const std::string& text);
// The 32-bit id under which a shortcut is registered and reported.
uint32_t hotkey_id(const Hotkey& hotkey);

}  // namespace zeb
