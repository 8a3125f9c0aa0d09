// Every key code a shortcut may end in has a virtual key on Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/hotkeys.h"
#include "platform/windows/key_codes.h"

namespace zeb {
namespace {

// Codes of one virtual key; only the two Enter keys, which Windows hotkeys see as one.
TEST(KeyCodesWindows, EveryCodeHasAVirtualKeyOfItsOwn) {
    std::map<uint32_t, std::string> codes_by_key;
    for (auto code : kHotkeyKeyCodes) {
        auto key = win32::virtual_key_for_code(std::string(code));
        ASSERT_TRUE(key) << code;
        auto [it, fresh] = codes_by_key.emplace(*key, code);
        if (!fresh) {
            EXPECT_EQ(it->second + "+" + std::string(code), "Enter+NumpadEnter")
                << code << " and " << it->second << " share a virtual key";
        }
    }
}

// The first and last code of each group of the list and a few between: a table out of step with
// the list shows in one of them.
TEST(KeyCodesWindows, KnownKeysAndUnknownNames) {
    const std::map<std::string, uint32_t> keys = {
        {"KeyA", 'A'},           {"KeyD", 'D'},
        {"KeyZ", 'Z'},           {"Digit0", '0'},
        {"Digit7", '7'},         {"Digit9", '9'},
        {"F1", VK_F1},           {"F24", VK_F24},
        {"Numpad0", VK_NUMPAD0}, {"Numpad7", VK_NUMPAD7},
        {"Numpad9", VK_NUMPAD9}, {"Backquote", VK_OEM_3},
        {"Equal", VK_OEM_PLUS},  {"IntlBackslash", VK_OEM_102},
        {"Escape", VK_ESCAPE},   {"MediaTrackPrevious", VK_MEDIA_PREV_TRACK},
    };
    for (const auto& [code, key] : keys) {
        EXPECT_EQ(win32::virtual_key_for_code(code), key) << code;
    }
    EXPECT_FALSE(win32::virtual_key_for_code("keyd"));
    EXPECT_FALSE(win32::virtual_key_for_code("Fn"));
}

}  // namespace
}  // namespace zeb
