/*
 * Checks which hotkeys are registered for the whole desktop and which just while drawing, and how
 * the desktop's answers reach the log and the tray tooltip. Tests drive the host through set_draw,
 * the key table or start_host, then read back what the fake world recorded. Limits and bindings
 * are fed in with fake::limit_hotkeys and fake::report_binding, standing in for the desktop's
 * reply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host/shortcut_reach.h"
#include "host/shortcut_registration.h"
#include "host/tray_status.h"
#include "host_fixture.h"

namespace zeb {
namespace {

struct ShortcutReach : test::HostFixture {
    // The helpers copy the state out inside with_world, so the checks afterwards work on a
    // snapshot and not on the shared world.
    static std::map<std::string, HotkeyReach> reaches() {
        std::map<std::string, HotkeyReach> out;
        fake::with_world([&](fake::World& w) { out = w.hotkey_reach; });
        return out;
    }
    static std::map<std::string, DesktopShortcutName> names() {
        std::map<std::string, DesktopShortcutName> out;
        fake::with_world([&](fake::World& w) { out = w.hotkey_names; });
        return out;
    }
    static std::string tooltip() {
        std::string out;
        // Needs a tray icon to exist, so a test calls start_host before asking for the tooltip.
        fake::with_world([&](fake::World& w) { out = w.tray->tooltip; });
        return out;
    }
};

TEST_F(ShortcutReach, OnlyTheToggleMustReachTheWholeDesktop) {
    // Drawing has to be on here, because the expected map also contains the keys that are
    // registered while drawing.
    set_draw(state, DrawState{true, "pen", "#ff3b30", true, 0.05});
    // The number in front of a key is its modifier mask: 0 is none, 3 is Ctrl+Alt and, in the next
    // test, 6 is Ctrl+Shift. Comparing whole maps also catches a hotkey too many.
    const std::map<std::string, HotkeyReach> expected = {
        {"3 KeyD", HotkeyReach::desktop},        {"0 KeyP", HotkeyReach::while_drawing},
        {"0 KeyA", HotkeyReach::while_drawing},  {"0 KeyR", HotkeyReach::while_drawing},
        {"0 KeyH", HotkeyReach::while_drawing},  {"0 KeyC", HotkeyReach::while_drawing},
        {"0 Tab", HotkeyReach::while_drawing},   {"0 Equal", HotkeyReach::while_drawing},
        {"0 Minus", HotkeyReach::while_drawing}, {"0 Escape", HotkeyReach::while_drawing},
    };
    EXPECT_EQ(reaches(), expected);
    // The desktop's own service lists the toggle by the action's name; the others never go there.
    const DesktopShortcutName toggle{"toggle", "Kreslení zapnout / vypnout"};
    for (const auto& [hotkey, name] : names()) {
        EXPECT_EQ(name, hotkey == "3 KeyD" ? toggle : DesktopShortcutName()) << hotkey;
    }
}

TEST_F(ShortcutReach, ARemappedToggleStillReachesTheDesktop) {
    {
        std::lock_guard lock(state.keys->mutex);
        // The pen takes over the toggle's old keys. The reach must follow the action and not the
        // combination, so 3 KeyD drops to while_drawing and 6 KeyX gets the desktop. The table is
        // changed before set_draw, so the registration sees the new keys.
        state.keys->value["toggle"] = "Ctrl+Shift+KeyX";
        state.keys->value["pen"] = "Ctrl+Alt+KeyD";
    }
    set_draw(state, DrawState{true, "pen", "#ff3b30", true, 0.05});
    auto r = reaches();
    EXPECT_EQ(r.at("6 KeyX"), HotkeyReach::desktop);
    EXPECT_EQ(r.at("3 KeyD"), HotkeyReach::while_drawing);
    EXPECT_EQ(names().at("6 KeyX").id, "toggle");
}

TEST_F(ShortcutReach, ALimitIsLoggedAndStaysInTheTooltip) {
    start_host();
    EXPECT_EQ(tooltip(), "Quorvel Overlay");
    fake::limit_hotkeys("no GlobalShortcuts portal on the session bus");
    const std::string note =
        "zkratka pro kreslení funguje jen, když má fokus okno X11 (plocha nenabízí globální "
        "zkratky)";
    EXPECT_EQ(tooltip(), "Quorvel Overlay\n" + note);
    EXPECT_EQ(log_lines().back(),
              "shortcuts work only while an X11 window has focus: no GlobalShortcuts portal on "
              "the session bus");
    // A new status rewrites the first line of the tooltip, and the note has to survive that as its
    // second line, even when the status text is empty.
    set_status(state, true, "monitor DP-1 (1920×1080)");
    EXPECT_EQ(tooltip(), "Quorvel Overlay – Kreslí na: monitor DP-1 (1920×1080)\n" + note);
    set_status(state, false, "");
    EXPECT_EQ(tooltip(), "Quorvel Overlay – \n" + note);
}

TEST_F(ShortcutReach, WhatTheDesktopBoundIsLoggedAndAnUnboundToggleIsInTheTooltip) {
    start_host();
    const std::string unbound = std::string("Quorvel Overlay\n") + kUnboundToggleNote;
    struct Case {
        DesktopBinding binding;
        std::string line;
        std::string tooltip;
    };
    // The rows run in order on one host and build on each other. The third leaves the toggle
    // unbound, so the next-monitor row must still show the note, and the last one clears it again
    // by binding the toggle.
    const std::vector<Case> cases = {
        {{"toggle", false, ""},
         "shortcut toggle did not reach the desktop's shortcut service",
         unbound},
        {{"toggle", true, "Ctrl+Alt+D"},
         "shortcut toggle bound by the desktop to Ctrl+Alt+D",
         "Quorvel Overlay"},
        {{"toggle", true, ""},
         "shortcut toggle reached the desktop, which bound no keys to it",
         unbound},
        // The move's keys say nothing about how to toggle: the note stays as it was.
        {{"next-monitor", true, "Ctrl+Alt+M"},
         "shortcut next-monitor bound by the desktop to Ctrl+Alt+M",
         unbound},
        {{"toggle", true, "Meta+F9"},
         "shortcut toggle bound by the desktop to Meta+F9",
         "Quorvel Overlay"},
    };
    for (const auto& c : cases) {
        fake::report_binding(c.binding);
        EXPECT_EQ(log_lines().back(), c.line);
        EXPECT_EQ(tooltip(), c.tooltip) << c.line;
    }
}

TEST_F(ShortcutReach, AToggleHandedToTheDesktopIsNotLoggedAsBound) {
    // Set before start_host, because the toggle is registered during the start and its outcome is
    // logged then.
    fake::with_world([](fake::World& w) {
        w.desktop_bound_hotkeys = {{kModCtrl | kModAlt, "KeyD"}};
    });
    start_host();
    const auto lines = log_lines();
    EXPECT_NE(std::ranges::find(lines,
                                "shortcut toggle = Ctrl+Alt+KeyD -> handed to the "
                                "desktop's shortcut service"),
              lines.end());
    // Handing the shortcut over does not tell whether keys were bound, so the plain "ok" line must
    // be absent.
    EXPECT_EQ(std::ranges::find(lines, "shortcut toggle = Ctrl+Alt+KeyD -> ok"), lines.end());
}

}  // namespace
}  // namespace zeb
