#include "platform/linux/key_codes.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <iterator>

#include "platform/hotkeys.h"

namespace zeb::x11 {

namespace {

// The keysym of each code of kHotkeyKeyCodes, at the code's position. IntlBackslash is the extra
// key beside left Shift on ISO keyboards.
// clang-format off
constexpr uint32_t kKeysyms[] = {
    // KeyA to KeyZ
    XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j, XK_k, XK_l, XK_m, XK_n, XK_o, XK_p,
    XK_q, XK_r, XK_s, XK_t, XK_u, XK_v, XK_w, XK_x, XK_y, XK_z,
    // Digit0 to Digit9
    XK_0, XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9,
    // F1 to F24
    XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F10, XK_F11, XK_F12, XK_F13,
    XK_F14, XK_F15, XK_F16, XK_F17, XK_F18, XK_F19, XK_F20, XK_F21, XK_F22, XK_F23, XK_F24,
    // Numpad0 to Numpad9
    XK_KP_0, XK_KP_1, XK_KP_2, XK_KP_3, XK_KP_4, XK_KP_5, XK_KP_6, XK_KP_7, XK_KP_8, XK_KP_9,
    // Backquote to MediaTrackPrevious
    XK_grave, XK_backslash, XK_bracketleft, XK_bracketright, XK_comma, XK_equal, XK_minus,
    XK_period, XK_apostrophe, XK_semicolon, XK_slash, XK_less, XK_BackSpace, XK_Caps_Lock,
    XK_Return, XK_space, XK_Tab, XK_Delete, XK_End, XK_Home, XK_Insert, XK_Page_Down, XK_Page_Up,
    XK_Down, XK_Left, XK_Right, XK_Up, XK_Num_Lock, XK_KP_Add, XK_KP_Decimal, XK_KP_Divide,
    XK_KP_Enter, XK_KP_Equal, XK_KP_Multiply, XK_KP_Subtract, XK_Escape, XK_Print, XK_Scroll_Lock,
    XK_Pause, XK_Menu, XF86XK_AudioLowerVolume, XF86XK_AudioMute, XF86XK_AudioRaiseVolume,
    XF86XK_AudioPlay, XF86XK_AudioStop, XF86XK_AudioNext, XF86XK_AudioPrev,
};
// clang-format on
static_assert(std::size(kKeysyms) == kHotkeyKeyCodes.size());

}  // namespace

std::optional<uint32_t> keysym_for_code(const std::string& code) {
    auto index = hotkey_code_index(code);
    if (!index) return std::nullopt;
    return kKeysyms[*index];
}

}  // namespace zeb::x11
