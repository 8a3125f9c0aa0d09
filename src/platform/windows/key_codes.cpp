#include "platform/windows/key_codes.h"

#include <windows.h>

#include <iterator>

#include "platform/hotkeys.h"

namespace zeb::win32 {

namespace {

// The virtual key of each code of kHotkeyKeyCodes, at the code's position. The punctuation keys
// are named as on a US layout, where the codes take their names from; RegisterHotKey cannot tell
// the keypad's Enter from the main one.
// clang-format off
constexpr uint32_t kVirtualKeys[] = {
    // KeyA to KeyZ
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
    'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    // Digit0 to Digit9
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    // F1 to F24
    VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12, VK_F13,
    VK_F14, VK_F15, VK_F16, VK_F17, VK_F18, VK_F19, VK_F20, VK_F21, VK_F22, VK_F23, VK_F24,
    // Numpad0 to Numpad9
    VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7,
    VK_NUMPAD8, VK_NUMPAD9,
    // Backquote to MediaTrackPrevious
    VK_OEM_3, VK_OEM_5, VK_OEM_4, VK_OEM_6, VK_OEM_COMMA, VK_OEM_PLUS, VK_OEM_MINUS, VK_OEM_PERIOD,
    VK_OEM_7, VK_OEM_1, VK_OEM_2, VK_OEM_102, VK_BACK, VK_CAPITAL, VK_RETURN, VK_SPACE, VK_TAB,
    VK_DELETE, VK_END, VK_HOME, VK_INSERT, VK_NEXT, VK_PRIOR, VK_DOWN, VK_LEFT, VK_RIGHT, VK_UP,
    VK_NUMLOCK, VK_ADD, VK_DECIMAL, VK_DIVIDE, VK_RETURN, VK_OEM_NEC_EQUAL, VK_MULTIPLY,
    VK_SUBTRACT, VK_ESCAPE, VK_SNAPSHOT, VK_SCROLL, VK_PAUSE, VK_APPS, VK_VOLUME_DOWN,
    VK_VOLUME_MUTE, VK_VOLUME_UP, VK_MEDIA_PLAY_PAUSE, VK_MEDIA_STOP, VK_MEDIA_NEXT_TRACK,
    VK_MEDIA_PREV_TRACK,
};
// clang-format on
static_assert(std::size(kVirtualKeys) == kHotkeyKeyCodes.size());

}  // namespace

std::optional<uint32_t> virtual_key_for_code(const std::string& code) {
    auto index = hotkey_code_index(code);
    if (!index) return std::nullopt;
    return kVirtualKeys[*index];
}

}  // namespace zeb::win32
