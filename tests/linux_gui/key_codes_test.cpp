// Every key code a shortcut may end in has a key on X11, and no two codes share one.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <map>
#include <string>

#include "platform/hotkeys.h"
#include "platform/linux/key_codes.h"

namespace zeb::gui_test {
namespace {

TEST(KeyCodes, EveryCodeHasItsOwnKeysym) {
    std::map<uint32_t, std::string> codes_by_keysym;
    for (auto code : kHotkeyKeyCodes) {
        auto keysym = x11::keysym_for_code(std::string(code));
        ASSERT_TRUE(keysym) << code;
        auto [it, fresh] = codes_by_keysym.emplace(*keysym, code);
        EXPECT_TRUE(fresh) << code << " and " << it->second << " share a keysym";
    }
}

TEST(KeyCodes, KnownKeysAndUnknownNames) {
    EXPECT_EQ(x11::keysym_for_code("KeyD"), uint32_t{XK_d});
    EXPECT_EQ(x11::keysym_for_code("Escape"), uint32_t{XK_Escape});
    EXPECT_EQ(x11::keysym_for_code("Numpad7"), uint32_t{XK_KP_7});
    EXPECT_EQ(x11::keysym_for_code("F24"), uint32_t{XK_F24});
    EXPECT_FALSE(x11::keysym_for_code("keyd"));  // the parser gives the canonical spelling
    EXPECT_FALSE(x11::keysym_for_code("Fn"));
}

}  // namespace
}  // namespace zeb::gui_test
