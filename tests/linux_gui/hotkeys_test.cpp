// System-wide shortcuts through key grabs: delivery on the loop thread, refusal when another
// client holds the key, and release on unregistering.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

#include "linux_gui/gui_test_support.h"
#include "platform/hotkeys.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

struct Delivered {
    Hotkey hotkey;
    KeyEvent event;
    bool on_loop_thread;
};

// Guards the list below: the handler appends on the loop thread while the tests read from theirs.
// The list is never cleared, so later tests must count from its current size.
std::mutex delivered_mutex;
std::vector<Delivered> delivered;

void install_handler() {
    hotkeys_set_handler([](const Hotkey& hotkey, KeyEvent event) {
        std::lock_guard lock(delivered_mutex);
        delivered.push_back({hotkey, event, shell_on_loop_thread()});
    });
}

std::vector<Delivered> deliveries() {
    std::lock_guard lock(delivered_mutex);
    return delivered;
}

// Reads the deliveries at indexes 0 and 1, so it needs an empty list and has to run before other
// tests that cause deliveries.
TEST(Hotkeys, PressAndReleaseReachTheHandlerOnTheLoopThread) {
    install_handler();
    Hotkey toggle{kModCtrl | kModAlt, "KeyD"};
    ASSERT_FALSE(hotkeys_register(toggle));
    ASSERT_EQ(std::system("xdotool key ctrl+alt+d"), 0);
    ASSERT_TRUE(eventually([] { return deliveries().size() >= 2; }));
    auto got = deliveries();
    EXPECT_EQ(got[0].hotkey, toggle);
    EXPECT_EQ(got[0].event, KeyEvent::pressed);
    EXPECT_EQ(got[1].hotkey, toggle);
    EXPECT_EQ(got[1].event, KeyEvent::released);
    EXPECT_TRUE(got[0].on_loop_thread);
    EXPECT_TRUE(got[1].on_loop_thread);
    ASSERT_FALSE(hotkeys_unregister(toggle));
    // The shortcut is no longer registered, so a second release must report a failure.
    EXPECT_TRUE(hotkeys_unregister(toggle));
}

// X matches a key grab against the exact modifier state, and Num Lock is part of that state. A
// grab for plain Escape alone would miss the key while the lock is on.
TEST(Hotkeys, TheShortcutWorksWithNumLockOn) {
    install_handler();
    Hotkey escape{0, "Escape"};
    ASSERT_FALSE(hotkeys_register(escape));
    // The size before the key press is the index of the first new delivery.
    auto before = deliveries().size();
    // The second Num_Lock switches the lock back, so later tests find the keyboard as it was.
    ASSERT_EQ(std::system("xdotool key Num_Lock key Escape key Num_Lock"), 0);
    EXPECT_TRUE(eventually([&] {
        auto got = deliveries();
        return got.size() >= before + 1 && got[before].hotkey == escape;
    }));
    ASSERT_FALSE(hotkeys_unregister(escape));
}

TEST(Hotkeys, AShortcutHeldByAnotherClientIsRefusedUntilItIsFree) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    KeyCode j = XKeysymToKeycode(other, XK_j);
    // The same combination as the shortcut below: Control with Mod1, the usual modifier for Alt.
    // The request has no reply, so the XSync after it makes sure the grab stands before the shell
    // tries for the same key.
    XGrabKey(other, j, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);

    Hotkey taken{kModCtrl | kModAlt, "KeyJ"};
    auto failure = hotkeys_register(taken);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("taken"), std::string::npos) << *failure;

    // Closing the connection releases its grabs, but the server may notice a little later, hence
    // the polling. Each try is a real registration: the one that succeeds leaves the shortcut
    // held, and the last line releases it.
    XCloseDisplay(other);
    EXPECT_TRUE(eventually([&] { return !hotkeys_register(taken).has_value(); }));
    ASSERT_FALSE(hotkeys_unregister(taken));
}

// Uses xcb because a checked request hands its error back as a value. With Xlib the error would go
// to the error handler, which by default ends the process.
TEST(Hotkeys, UnregisteringFreesTheKeyForOthers) {
    Hotkey pen{0, "KeyP"};
    ASSERT_FALSE(hotkeys_register(pen));
    ASSERT_FALSE(hotkeys_unregister(pen));
    // Another client's grab of the same key would fail with BadAccess while ours held it.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // Keycodes belong to the server, not to a connection, so the one found through the test's Xlib
    // display is valid here too.
    auto p = static_cast<xcb_keycode_t>(XKeysymToKeycode(x_display(), XK_p));
    xcb_generic_error_t* error = xcb_request_check(
        other,
        xcb_grab_key_checked(other, 1, root, 0, p, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    // On the expected path error is null, and free accepts that.
    std::free(error);
    xcb_disconnect(other);
}

TEST(Hotkeys, EveryAcceptedKeyCodeHasAKey) {
    std::vector<std::string> codes = {
        "Equal",        "Minus",     "Tab",       "Escape",    "Space",      "Enter",
        "Backspace",    "ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight", "Home",
        "End",          "PageUp",    "PageDown",  "Insert",    "Delete",     "BracketLeft",
        "BracketRight", "Semicolon", "Quote",     "Backquote", "Backslash",  "Comma",
        "Period",       "Slash",     "Numpad0",   "Numpad9",   "NumpadAdd",  "NumpadEnter",
        "F1",           "F12",       "Digit0",    "Digit9",    "KeyA",       "KeyZ"};
    for (const auto& code : codes) {
        // All four modifiers together make a clash with a shortcut of the desktop unlikely. Each
        // one is released before the next is tried, and a failure names its code.
        Hotkey hotkey{kModCtrl | kModAlt | kModShift | kModSuper, code};
        EXPECT_FALSE(hotkeys_register(hotkey)) << code;
        EXPECT_FALSE(hotkeys_unregister(hotkey)) << code;
    }
    // A code without a key must be refused with a message that repeats the code.
    auto unknown = hotkeys_register({0, "NoSuchKey"});
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->find("NoSuchKey"), std::string::npos);
}

}  // namespace
}  // namespace zeb::gui_test
