/*
 * Turns shortcut text into a Hotkey and a Hotkey into a number. parse_shortcut splits at "+",
 * looks each piece up first as a modifier and then as a key code, and gives up at the first piece
 * that is neither. hotkey_id uses the same key lookup, so an id depends on the order of
 * kHotkeyKeyCodes.
 */
#include "host/shortcut_parse.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace zeb {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Keys are lower case, as the lookup lowers its token first. The combined names such as
// "cmdorctrl" mean Ctrl here, while plain "cmd" means Super.
const std::map<std::string, uint32_t>& modifier_tokens() {
    static const std::map<std::string, uint32_t> tokens = {
        {"alt", kModAlt},           {"option", kModAlt},         {"ctrl", kModCtrl},
        {"control", kModCtrl},      {"shift", kModShift},        {"super", kModSuper},
        {"cmd", kModSuper},         {"command", kModSuper},      {"cmdorctrl", kModCtrl},
        {"cmdorcontrol", kModCtrl}, {"commandorctrl", kModCtrl}, {"commandorcontrol", kModCtrl},
    };
    return tokens;
}

// Index into kHotkeyKeyCodes, found without regard to letter case.
std::optional<size_t> key_index(const std::string& token) {
    const std::string wanted = lower(token);
    for (size_t i = 0; i < kHotkeyKeyCodes.size(); ++i) {
        if (lower(std::string(kHotkeyKeyCodes[i])) == wanted) return i;
    }
    return std::nullopt;
}

std::vector<std::string> split_tokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        // Without a further plus the length is huge and substr stops at the end of the text.
        // "Ctrl++KeyD" gives "Ctrl", "" and "KeyD", and an empty text gives one empty token.
        tokens.push_back(text.substr(start, plus - start));
        if (plus == std::string::npos) return tokens;
        start = plus + 1;
    }
}

}  // namespace

std::optional<Hotkey> parse_shortcut(const std::string& text) {
    Hotkey hotkey;
    bool have_key = false;
    for (const auto& token : split_tokens(text)) {
        auto modifier = modifier_tokens().find(lower(token));
        if (modifier != modifier_tokens().end()) {
            // A repeated modifier sets the same bit again and does no harm.
            hotkey.modifiers |= modifier->second;
            continue;
        }
        auto index = key_index(token);
        if (!index || have_key) return std::nullopt;
        // Stores the spelling of the code list, not the user's, so "keyd" and "KeyD" give equal
        // hotkeys.
        hotkey.code = kHotkeyKeyCodes[*index];
        have_key = true;
    }
    if (!have_key) return std::nullopt;
    return hotkey;
}

uint32_t hotkey_id(const Hotkey& hotkey) {
    // Modifiers in the high half, the key's position in the code list (plus one, so that an
    // unknown code gets 0) in the low half: distinct shortcuts never share an id.
    uint32_t key = 0;
    if (auto index = key_index(hotkey.code)) key = static_cast<uint32_t>(*index) + 1;
    // Modifiers 5 with the key at index 3 give (5 << 16) | 4 = 327684.
    return (hotkey.modifiers << 16) | key;
}

}  // namespace zeb
