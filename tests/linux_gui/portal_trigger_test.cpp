// The trigger text the GlobalShortcuts portal is offered for a shortcut: modifiers in the
// portal's names, then the key's X keysym name.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/linux/portal_shortcuts.h"

namespace zeb::gui_test {
namespace {

TEST(PortalTrigger, ModifiersThenTheKeysymName) {
    struct Case {
        Hotkey hotkey;
        std::optional<std::string> trigger;
    };
    const std::vector<Case> cases = {
        {{kModCtrl | kModAlt, "KeyD"}, "CTRL+ALT+d"},
        {{kModCtrl | kModShift, "KeyX"}, "CTRL+SHIFT+x"},
        {{kModSuper | kModShift | kModAlt, "Escape"}, "ALT+SHIFT+LOGO+Escape"},
        {{0, "Equal"}, "equal"},
        {{kModCtrl, "Minus"}, "CTRL+minus"},
        {{kModAlt, "Digit1"}, "ALT+1"},
        {{0, "F5"}, "F5"},
        {{kModCtrl, "Space"}, "CTRL+space"},
        {{kModCtrl, "NoSuchKey"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portal::trigger_text(c.hotkey), c.trigger) << c.hotkey.code;
    }
}

}  // namespace
}  // namespace zeb::gui_test
