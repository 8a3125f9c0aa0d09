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

TEST(KeyCodesWindows, KnownKeysAndUnknownNames) {
    EXPECT_EQ(win32::virtual_key_for_code("KeyD"), uint32_t{'D'});
    EXPECT_EQ(win32::virtual_key_for_code("Digit7"), uint32_t{'7'});
    EXPECT_EQ(win32::virtual_key_for_code("Escape"), uint32_t{VK_ESCAPE});
    EXPECT_EQ(win32::virtual_key_for_code("Equal"), uint32_t{VK_OEM_PLUS});
    EXPECT_EQ(win32::virtual_key_for_code("Numpad7"), uint32_t{VK_NUMPAD7});
    EXPECT_EQ(win32::virtual_key_for_code("F24"), uint32_t{VK_F24});
    EXPECT_FALSE(win32::virtual_key_for_code("keyd"));
    EXPECT_FALSE(win32::virtual_key_for_code("Fn"));
}

}  // namespace
}  // namespace zeb
