// Any text as a shortcut string, as the extension's "config" message may carry it. A parsed
// shortcut ends in a key code of the list, in its own spelling, with known modifiers only; its
// canonical text parses to the same shortcut; and its id names the key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/shortcut_parse.h"

namespace {

std::string canonical_text(const zeb::Hotkey& hotkey) {
    std::string text;
    if (hotkey.modifiers & zeb::kModCtrl) text += "Ctrl+";
    if (hotkey.modifiers & zeb::kModAlt) text += "Alt+";
    if (hotkey.modifiers & zeb::kModShift) text += "Shift+";
    if (hotkey.modifiers & zeb::kModSuper) text += "Super+";
    return text + hotkey.code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto hotkey = zeb::parse_shortcut(text);
    if (!hotkey) return 0;
    constexpr uint32_t kAllModifiers =
        zeb::kModAlt | zeb::kModCtrl | zeb::kModShift | zeb::kModSuper;
    zeb::fuzz::check((hotkey->modifiers & ~kAllModifiers) == 0, "only known modifiers");
    zeb::fuzz::check(
        std::ranges::find(zeb::kHotkeyKeyCodes, hotkey->code) != zeb::kHotkeyKeyCodes.end(),
        "the key is a listed code in its own spelling");
    zeb::fuzz::check(zeb::parse_shortcut(canonical_text(*hotkey)) == hotkey,
                     "the canonical text names the same shortcut");
    zeb::fuzz::check((zeb::hotkey_id(*hotkey) & 0xFFFF) != 0, "the id names the key");
    return 0;
}
