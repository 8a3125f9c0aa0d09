/*
 * Turns a W3C key name into an X11 keysym through one table that is built on first use and only
 * read afterwards. Irregular names are listed one by one, while letters, digits and function keys
 * are filled in by loops that rely on consecutive keysyms. A name outside the table gives no
 * value, so callers must handle that case.
 */
#include "platform/linux/key_codes.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <map>

namespace zeb::x11 {

namespace {

std::map<std::string, uint32_t> make_table() {
    std::map<std::string, uint32_t> table = {
        {"Backquote", XK_grave},
        {"Backslash", XK_backslash},
        {"BracketLeft", XK_bracketleft},
        {"BracketRight", XK_bracketright},
        {"Comma", XK_comma},
        {"Equal", XK_equal},
        {"Minus", XK_minus},
        {"Period", XK_period},
        {"Quote", XK_apostrophe},
        {"Semicolon", XK_semicolon},
        {"Slash", XK_slash},
        {"IntlBackslash", XK_less},  // the extra key beside left Shift on ISO keyboards
        {"Backspace", XK_BackSpace},
        {"CapsLock", XK_Caps_Lock},
        {"Enter", XK_Return},
        {"Space", XK_space},
        {"Tab", XK_Tab},
        {"Delete", XK_Delete},
        {"End", XK_End},
        {"Home", XK_Home},
        {"Insert", XK_Insert},
        {"PageDown", XK_Page_Down},
        {"PageUp", XK_Page_Up},
        {"ArrowDown", XK_Down},
        {"ArrowLeft", XK_Left},
        {"ArrowRight", XK_Right},
        {"ArrowUp", XK_Up},
        {"NumLock", XK_Num_Lock},
        {"NumpadAdd", XK_KP_Add},
        {"NumpadDecimal", XK_KP_Decimal},
        {"NumpadDivide", XK_KP_Divide},
        {"NumpadEnter", XK_KP_Enter},
        {"NumpadEqual", XK_KP_Equal},
        {"NumpadMultiply", XK_KP_Multiply},
        {"NumpadSubtract", XK_KP_Subtract},
        {"Escape", XK_Escape},
        {"PrintScreen", XK_Print},
        {"ScrollLock", XK_Scroll_Lock},
        {"Pause", XK_Pause},
        {"ContextMenu", XK_Menu},
        {"AudioVolumeDown", XF86XK_AudioLowerVolume},
        {"AudioVolumeMute", XF86XK_AudioMute},
        {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
        {"MediaPlayPause", XF86XK_AudioPlay},
        {"MediaStop", XF86XK_AudioStop},
        {"MediaTrackNext", XF86XK_AudioNext},
        {"MediaTrackPrevious", XF86XK_AudioPrev},
    };
    // Letters map to the lower-case keysym: KeyC gives XK_a + 2, which is XK_c. Shift is no part
    // of the name.
    for (char c = 'A'; c <= 'Z'; ++c) table[std::string("Key") + c] = XK_a + (c - 'A');
    for (char c = '0'; c <= '9'; ++c) {
        // The two rows stay distinct keys: Digit7 gives XK_7, Numpad7 gives XK_KP_7.
        table[std::string("Digit") + c] = XK_0 + (c - '0');
        table[std::string("Numpad") + c] = XK_KP_0 + (c - '0');
    }
    // F12 gives XK_F1 + 11.
    for (int n = 1; n <= 24; ++n) table["F" + std::to_string(n)] = XK_F1 + (n - 1);
    return table;
}

}  // namespace

std::optional<uint32_t> keysym_for_code(const std::string& code) {
    // Initialised once even when several threads call at the same time, and constant from then on,
    // so lookups need no lock.
    static const std::map<std::string, uint32_t> table = make_table();
    auto it = table.find(code);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace zeb::x11
