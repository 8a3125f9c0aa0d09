/*
 * Looks up the Win32 virtual-key code for a key name in a map that is built on the first call and
 * kept until the process ends. Keys whose names follow no pattern are listed one by one, while
 * letters, digits, keypad digits and function keys are added by loops. The match is exact, case
 * included, so "KeyA" is found and "keya" is not.
 */
#include "platform/windows/key_codes.h"

#include <windows.h>

#include <cstdio>
#include <map>

namespace zeb::win32 {

namespace {

// The punctuation keys are named as on a US layout, where the codes take their names from.
std::map<std::string, uint32_t> make_table() {
    std::map<std::string, uint32_t> table = {
        {"Backquote", VK_OEM_3},
        {"Backslash", VK_OEM_5},
        {"BracketLeft", VK_OEM_4},
        {"BracketRight", VK_OEM_6},
        {"Comma", VK_OEM_COMMA},
        {"Equal", VK_OEM_PLUS},
        {"Minus", VK_OEM_MINUS},
        {"Period", VK_OEM_PERIOD},
        {"Quote", VK_OEM_7},
        {"Semicolon", VK_OEM_1},
        {"Slash", VK_OEM_2},
        {"IntlBackslash", VK_OEM_102},
        {"Backspace", VK_BACK},
        {"CapsLock", VK_CAPITAL},
        {"Enter", VK_RETURN},
        {"Space", VK_SPACE},
        {"Tab", VK_TAB},
        {"Delete", VK_DELETE},
        {"End", VK_END},
        {"Home", VK_HOME},
        {"Insert", VK_INSERT},
        {"PageDown", VK_NEXT},
        {"PageUp", VK_PRIOR},
        {"ArrowDown", VK_DOWN},
        {"ArrowLeft", VK_LEFT},
        {"ArrowRight", VK_RIGHT},
        {"ArrowUp", VK_UP},
        {"NumLock", VK_NUMLOCK},
        {"NumpadAdd", VK_ADD},
        {"NumpadDecimal", VK_DECIMAL},
        {"NumpadDivide", VK_DIVIDE},
        // RegisterHotKey cannot tell the keypad's Enter from the main one.
        {"NumpadEnter", VK_RETURN},
        {"NumpadEqual", VK_OEM_NEC_EQUAL},
        {"NumpadMultiply", VK_MULTIPLY},
        {"NumpadSubtract", VK_SUBTRACT},
        {"Escape", VK_ESCAPE},
        {"PrintScreen", VK_SNAPSHOT},
        {"ScrollLock", VK_SCROLL},
        {"Pause", VK_PAUSE},
        {"ContextMenu", VK_APPS},
        {"AudioVolumeDown", VK_VOLUME_DOWN},
        {"AudioVolumeMute", VK_VOLUME_MUTE},
        {"AudioVolumeUp", VK_VOLUME_UP},
        {"MediaPlayPause", VK_MEDIA_PLAY_PAUSE},
        {"MediaStop", VK_MEDIA_STOP},
        {"MediaTrackNext", VK_MEDIA_NEXT_TRACK},
        {"MediaTrackPrevious", VK_MEDIA_PREV_TRACK},
    };
    // The virtual-key codes of letters are their uppercase ASCII values, so KeyA gives 0x41.
    for (char c = 'A'; c <= 'Z'; ++c) table[std::string("Key") + c] = static_cast<uint32_t>(c);
    for (char c = '0'; c <= '9'; ++c) {
        table[std::string("Digit") + c] = static_cast<uint32_t>(c);
        // Keypad digits have codes of their own: Numpad7 gives VK_NUMPAD0 + 7, while Digit7 gives
        // 0x37.
        table[std::string("Numpad") + c] = VK_NUMPAD0 + static_cast<uint32_t>(c - '0');
    }
    for (int n = 1; n <= 24; ++n) {
        // Holds the longest name, F24, with its terminating null; a three-digit number would be
        // cut short.
        char name[4];
        std::snprintf(name, sizeof(name), "F%d", n);
        table[name] = VK_F1 + (n - 1);
    }
    return table;
}

}  // namespace

std::optional<uint32_t> virtual_key_for_code(const std::string& code) {
    // Initialised once even if several threads make the first call together, and only read
    // afterwards, so lookups need no lock.
    static const std::map<std::string, uint32_t> table = make_table();
    auto it = table.find(code);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace zeb::win32
