// Every key code a shortcut may end in has a key on X11, and no two codes share one.

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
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

// The first and last code of each group of the list and a few between: a table out of step with
// the list shows in one of them.
TEST(KeyCodes, KnownKeysAndUnknownNames) {
    const std::map<std::string, uint32_t> keys = {
        {"KeyA", XK_a},          {"KeyD", XK_d},
        {"KeyZ", XK_z},          {"Digit0", XK_0},
        {"Digit9", XK_9},        {"F1", XK_F1},
        {"F24", XK_F24},         {"Numpad0", XK_KP_0},
        {"Numpad7", XK_KP_7},    {"Numpad9", XK_KP_9},
        {"Backquote", XK_grave}, {"IntlBackslash", XK_less},
        {"Escape", XK_Escape},   {"MediaTrackPrevious", XF86XK_AudioPrev},
    };
    for (const auto& [code, keysym] : keys) EXPECT_EQ(x11::keysym_for_code(code), keysym) << code;
    EXPECT_FALSE(x11::keysym_for_code("keyd"));  // the parser gives the canonical spelling
    EXPECT_FALSE(x11::keysym_for_code("Fn"));
}

}  // namespace
}  // namespace zeb::gui_test
