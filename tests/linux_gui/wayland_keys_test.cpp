// Shortcuts in a Wayland session: the drawing keys are no global grabs but key events of our
// focused window, and without the GlobalShortcuts portal the toggle stays a grab and the limit is
// reported once.

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "linux_gui/gui_test_support.h"
#include "platform/hotkeys.h"
#include "platform/linux/window_keys.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// One mutex guards both vectors, since the handlers may append while a test is polling them.
struct Seen {
    std::mutex mutex;
    std::vector<std::pair<Hotkey, KeyEvent>> keys;
    std::vector<std::string> limits;
};

// Never destroyed, so handlers still installed after a test have somewhere to write, even at
// process exit. The entries also carry over between tests, which is why key counts are compared
// with an earlier reading.
Seen& seen() {
    static auto* instance = new Seen;
    return *instance;
}

// The session type for the test's duration.
struct WaylandSession {
    WaylandSession() { setenv("XDG_SESSION_TYPE", "wayland", 1); }
    // Removes the variable rather than restoring an earlier value.
    ~WaylandSession() { unsetenv("XDG_SESSION_TYPE"); }
};

void install_handlers() {
    hotkeys_set_handler([](const Hotkey& hotkey, KeyEvent event) {
        std::lock_guard lock(seen().mutex);
        seen().keys.emplace_back(hotkey, event);
    });
    hotkeys_set_limited_handler([](const std::string& why) {
        std::lock_guard lock(seen().mutex);
        seen().limits.push_back(why);
    });
}

std::size_t key_count() {
    std::lock_guard lock(seen().mutex);
    return seen().keys.size();
}

// Whether another client may grab the key with no modifiers (it may not while we hold a grab).
bool others_may_grab(xcb_keycode_t keycode) {
    // A connection of its own is needed because X refuses a grab only when a different client
    // holds the same key and modifiers.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // The checked form waits for the server's verdict: no error means the grab was granted.
    // Modifiers 0 asks for the bare key only.
    xcb_generic_error_t* error = xcb_request_check(
        other,
        xcb_grab_key_checked(other, 1, root, 0, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool free = error == nullptr;
    std::free(error);
    // Disconnecting also releases the grab just obtained, so the probe leaves the key free.
    xcb_disconnect(other);
    return free;
}

TEST(WaylandKeys, DrawingKeysAreKeyEventsOfOurWindowNotGrabs) {
    WaylandSession session;
    install_handlers();
    Hotkey arrow{0, "KeyA"};
    // Both the probe and window_key take keycodes, which depend on the server's keymap, so the
    // code is looked up instead of hard-wired.
    auto a = static_cast<xcb_keycode_t>(XKeysymToKeycode(x_display(), XK_a));
    ASSERT_FALSE(hotkeys_register(arrow, HotkeyReach::while_drawing));
    EXPECT_TRUE(others_may_grab(a));

    auto before = key_count();
    // The result tells whether the key was taken as a shortcut. Control makes it a different
    // combination from the bare KeyA, whereas the NumLock bit is disregarded.
    EXPECT_FALSE(gtk::window_key(a, ControlMask, KeyEvent::pressed)) << "other modifiers";
    EXPECT_TRUE(gtk::window_key(a, Mod2Mask, KeyEvent::pressed)) << "NumLock on";
    EXPECT_TRUE(gtk::window_key(a, 0, KeyEvent::released));
    // Of the three calls two were accepted, so exactly two entries are due; they may arrive later
    // than the calls return.
    ASSERT_TRUE(eventually([&] { return key_count() == before + 2; }));
    {
        std::lock_guard lock(seen().mutex);
        EXPECT_EQ(seen().keys[before], std::make_pair(arrow, KeyEvent::pressed));
        EXPECT_EQ(seen().keys[before + 1], std::make_pair(arrow, KeyEvent::released));
    }

    // Once unregistered, the same key event is no longer claimed.
    ASSERT_FALSE(hotkeys_unregister(arrow));
    EXPECT_FALSE(gtk::window_key(a, 0, KeyEvent::pressed));
}

TEST(WaylandKeys, WithoutThePortalTheToggleIsAGrabAndTheLimitIsSaidOnce) {
    WaylandSession session;
    install_handlers();
    Hotkey toggle{kModCtrl | kModAlt, "KeyK"};
    Hotkey other{kModCtrl | kModAlt, "KeyL"};
    // The test desktop's session bus has no portal.
    ASSERT_FALSE(hotkeys_register(toggle, HotkeyReach::desktop));
    ASSERT_FALSE(hotkeys_register(other, HotkeyReach::desktop));
    // The limit may be reported after registration has returned, so it is awaited before any key
    // is sent.
    ASSERT_TRUE(eventually([] {
        std::lock_guard lock(seen().mutex);
        return !seen().limits.empty();
    }));
    auto before = key_count();
    // xdotool injects the combination into the X server, so only a real grab can bring it to the
    // handler. Press and release make at least two entries.
    ASSERT_EQ(std::system("xdotool key ctrl+alt+k"), 0);
    ASSERT_TRUE(eventually([&] { return key_count() >= before + 2; }));
    {
        std::lock_guard lock(seen().mutex);
        EXPECT_EQ(seen().keys[before].first, toggle);
        // Two desktop-wide registrations, one report. The list is shared by the whole process and
        // never cleared, so this count also relies on no earlier test having added to it.
        ASSERT_EQ(seen().limits.size(), 1U);
        EXPECT_NE(seen().limits[0].find("GlobalShortcuts"), std::string::npos) << seen().limits[0];
    }
    EXPECT_FALSE(hotkeys_unregister(toggle));
    EXPECT_FALSE(hotkeys_unregister(other));
}

}  // namespace
}  // namespace zeb::gui_test
