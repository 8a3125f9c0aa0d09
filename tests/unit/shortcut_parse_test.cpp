/*
 * Checks the translation of shortcut text into a Hotkey, which is a set of modifier bits and a key
 * code, and of a Hotkey into a numeric ID. Parsing ignores letter case and the order of modifiers
 * and returns the key in one fixed spelling, so equal shortcuts give equal hotkeys and equal IDs.
 * The functions under test keep no state, so no fixture is needed.
 */
#include "host/shortcut_parse.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zeb {
namespace {

TEST(ShortcutParse, ModifiersAndKeyInAnyLetterCase) {
    struct Case {
        std::string text;
        uint32_t modifiers;
        std::string code;
    };
    // Aliases fold into the same bits: Control is Ctrl, Option is Alt, and Cmd is Super, but the
    // "CmdOrCtrl" forms mean Ctrl. Bits are combined with OR, so "Ctrl+Ctrl+KeyQ" equals a single
    // Ctrl. A key without modifiers is valid and gives 0.
    for (const auto& [text, modifiers, code] : {
             Case{"Ctrl+Alt+KeyD", kModCtrl | kModAlt, "KeyD"},
             Case{"ctrl+alt+keyd", kModCtrl | kModAlt, "KeyD"},
             Case{"CONTROL+OPTION+SHIFT+keyz", kModCtrl | kModAlt | kModShift, "KeyZ"},
             Case{"Super+KeyA", kModSuper, "KeyA"},
             Case{"Cmd+KeyA", kModSuper, "KeyA"},
             Case{"Command+KeyA", kModSuper, "KeyA"},
             Case{"CmdOrCtrl+KeyA", kModCtrl, "KeyA"},
             Case{"CmdOrControl+KeyA", kModCtrl, "KeyA"},
             Case{"CommandOrCtrl+KeyA", kModCtrl, "KeyA"},
             Case{"commandorcontrol+KeyA", kModCtrl, "KeyA"},
             Case{"KeyP", 0, "KeyP"},
             Case{"Tab", 0, "Tab"},
             Case{"Escape", 0, "Escape"},
             Case{"equal", 0, "Equal"},
             Case{"Minus", 0, "Minus"},
             Case{"Space", 0, "Space"},
             Case{"Enter", 0, "Enter"},
             Case{"Digit0", 0, "Digit0"},
             Case{"Shift+digit9", kModShift, "Digit9"},
             Case{"F1", 0, "F1"},
             Case{"f12", 0, "F12"},
             Case{"Alt+F24", kModAlt, "F24"},
             Case{"ArrowUp", 0, "ArrowUp"},
             Case{"arrowleft", 0, "ArrowLeft"},
             Case{"Ctrl+ArrowDown", kModCtrl, "ArrowDown"},
             Case{"ArrowRight", 0, "ArrowRight"},
             Case{"Ctrl+Ctrl+KeyQ", kModCtrl, "KeyQ"},
         }) {
        auto hotkey = parse_shortcut(text);
        // Stops the test here, as the next line reads the value of the optional.
        ASSERT_TRUE(hotkey) << text;
        EXPECT_EQ(*hotkey, (Hotkey{modifiers, code})) << text;
    }
}

TEST(ShortcutParse, Failures) {
    // Exactly one key is needed, at the end, with no empty piece around a plus. Names must be
    // whole codes, so "A" fails where "KeyA" works, function keys run from F1 to F24, and spaces
    // are not trimmed.
    for (const char* text : {
             "",
             "Ctrl+",
             "+KeyA",
             "Ctrl++KeyA",
             "KeyA+KeyB",
             "Ctrl+Alt",
             "Shift",
             "Ctrl+Foo",
             "F25",
             "F0",
             "Digit10",
             "KeyAA",
             "Meta+KeyA",
             "Win+KeyA",
             " Ctrl+KeyA",
             "A",
         }) {
        EXPECT_FALSE(parse_shortcut(text)) << '"' << text << '"';
    }
}

TEST(ShortcutParse, MetaIsOnlyUnderstoodAfterTheCallerReplacedIt) {
    // The parser itself refuses "Meta". The replacement by "Super" happens during registration,
    // where a configured "Meta+KeyX" ends up with the Super bit.
    EXPECT_FALSE(parse_shortcut("Meta+Shift+KeyX"));
    EXPECT_EQ(parse_shortcut("Super+Shift+KeyX"), (Hotkey{kModSuper | kModShift, "KeyX"}));
}

TEST(HotkeyId, SameShortcutSameIdDistinctShortcutsDistinctIds) {
    // The registration table is keyed by this ID, so two spellings of one shortcut must meet in
    // the same entry.
    EXPECT_EQ(hotkey_id(*parse_shortcut("Ctrl+Alt+KeyD")),
              hotkey_id(*parse_shortcut("alt+ctrl+keyd")));
    EXPECT_EQ(hotkey_id(*parse_shortcut("CmdOrCtrl+KeyD")),
              hotkey_id(*parse_shortcut("Ctrl+KeyD")));

    std::set<uint32_t> ids;
    size_t count = 0;
    // Six modifier sets times twelve keys make 72 hotkeys. The set drops duplicates, so its size
    // equals the count only if no two IDs collide.
    for (const char* modifiers :
         {"", "Ctrl+", "Alt+", "Shift+", "Super+", "Ctrl+Alt+Shift+Super+"}) {
        for (const char* key : {"KeyA", "KeyD", "KeyZ", "Digit1", "F1", "F24", "Tab", "Escape",
                                "Equal", "Minus", "ArrowUp", "MediaTrackPrevious"}) {
            auto hotkey = parse_shortcut(std::string(modifiers) + key);
            ASSERT_TRUE(hotkey) << modifiers << key;
            ids.insert(hotkey_id(*hotkey));
            ++count;
        }
    }
    EXPECT_EQ(ids.size(), count);
}

}  // namespace
}  // namespace zeb
