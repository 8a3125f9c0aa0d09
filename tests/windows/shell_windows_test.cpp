#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/shell.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"
#include "win_test_support.h"

namespace zeb {
namespace {

// Polls the condition for up to 10 s.
bool wait_for(const std::function<bool()>& condition) {
    // 500 rounds of 20 ms make the 10 s; the last look covers a change during the final sleep. No
    // messages are handled meanwhile, so this belongs on a helper thread: on the loop thread it
    // would hold up the loop.
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        Sleep(20);
    }
    return condition();
}

ShellConfig config() {
    ShellConfig c;
    c.identifier = "cz.quorvel.zeb-overlay";
    c.product_name = "Quorvel Overlay";
    c.version = "0.0.0";
    return c;
}

// Two threads hand work over at once; each one's calls run on the loop thread in its order,
// and an exit requested after them ends the loop only once they have run.
TEST(ShellWindows, CallsFromOtherThreadsRunInOrderOnTheLoop) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    constexpr int kCalls = 2000;
    // No lock is needed: the appending calls run one after another on the loop thread, and the
    // test reads the list after the loop has ended.
    std::vector<std::pair<int, int>> seen;  // thread, call
    std::atomic<bool> off_loop = false;
    std::vector<std::thread> senders;
    std::thread closer;
    auto code = shell_run([&]() -> Failure {
        for (int t = 0; t < 2; ++t) {
            senders.emplace_back([&, t] {
                for (int i = 0; i < kCalls; ++i) {
                    loop::post_to_loop([&, t, i] {
                        if (!shell_on_loop_thread()) off_loop = true;
                        seen.emplace_back(t, i);
                    });
                }
            });
        }
        // Joining the senders first puts the exit request behind the 4000 posted calls. A thread
        // of its own does the waiting, so that the callback can return.
        closer = std::thread([&] {
            for (auto& s : senders) s.join();
            shell_exit(7);
        });
        return std::nullopt;
    });
    // This comes before the ASSERT, whose early return would destroy a joinable thread and so end
    // the program.
    closer.join();
    ASSERT_TRUE(code) << code.error;
    EXPECT_EQ(*code.value, 7);
    EXPECT_FALSE(off_loop);
    ASSERT_EQ(seen.size(), size_t(2 * kCalls));
    // The next call number due from each thread. The threads may interleave: (0,0), (1,0), (0,1)
    // passes, while (0,0), (0,2) fails because next[0] is 1.
    int next[2] = {0, 0};
    for (auto [t, i] : seen) {
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
}

// The icons leave the notification area with the loop: those of a process that has ended would
// stay there until the pointer passes over them.
TEST(ShellWindows, TrayIconsAreRemovedFromTheNotificationArea) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    TrayOptions tray;
    tray.id = "zeb-tray";
    tray.tooltip = "Quorvel Overlay";
    tray.items = {{"quit", "Ukončit Quorvel Overlay", true}};
    Failure created, removed;
    bool exists_after_removal = true;
    auto code = shell_run([&]() -> Failure {
        created = shell_tray_create(tray);
        removed = win32::remove_tray_icons();
        exists_after_removal = shell_tray_exists("zeb-tray");
        shell_exit(0);
        return std::nullopt;
    });
    ASSERT_TRUE(code);
    EXPECT_EQ(created, std::nullopt);
    EXPECT_EQ(removed, std::nullopt);
    EXPECT_FALSE(exists_after_removal);
}

// A restarted Explorer has none of the icons it had, and says so with the registered message
// TaskbarCreated: the icon is added again, with its latest tooltip.
TEST(ShellWindows, TrayIconComesBackWhenTheTaskbarIsMadeAgain) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    TrayOptions tray;
    tray.id = "zeb-tray";
    tray.tooltip = "Quorvel Overlay";
    tray.items = {{"quit", "Ukončit Quorvel Overlay", true}};
    Failure created, while_gone, after_restart;
    auto code = shell_run([&]() -> Failure {
        created = shell_tray_create(tray);
        // Found by its class name, so renaming the tray's window class breaks this test.
        HWND owner = FindWindowW(L"ZebOverlayTray", nullptr);
        NOTIFYICONDATAW gone{};
        gone.cbSize = sizeof gone;
        gone.hWnd = owner;
        // Takes the icon away behind the tray code's back. The test does not know the icon's
        // number, so it tries 1 to 15 and ignores deletions that fail.
        for (gone.uID = 1; gone.uID < 16; ++gone.uID) Shell_NotifyIconW(NIM_DELETE, &gone);
        while_gone = shell_tray_set_tooltip("zeb-tray", "Quorvel Overlay – kreslení");
        // SendMessageW returns once the window has handled the message, so the icon must be back
        // by the next line, where the call that failed before now succeeds.
        SendMessageW(owner, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        after_restart = shell_tray_set_tooltip("zeb-tray", "Quorvel Overlay – kreslení");
        (void)win32::remove_tray_icons();
        shell_exit(0);
        return std::nullopt;
    });
    ASSERT_TRUE(code);
    EXPECT_EQ(created, std::nullopt);
    EXPECT_TRUE(while_gone.has_value());
    EXPECT_EQ(after_restart, std::nullopt);
}

TEST(HotkeysWindows, RegistrationRefusesTwiceAndUnknownKeys) {
    const Hotkey f9{kModCtrl | kModShift, "F9"};
    EXPECT_EQ(hotkeys_register(f9), std::nullopt);
    EXPECT_TRUE(hotkeys_register(f9).has_value()) << "the same shortcut twice";
    EXPECT_EQ(hotkeys_unregister(f9), std::nullopt);
    EXPECT_TRUE(hotkeys_unregister(f9).has_value());
    EXPECT_EQ(hotkeys_register(Hotkey{0, "NoSuchKey"}), "no Windows key for the code NoSuchKey");
}

// Wine sees keys only while one of its windows has the X11 focus: the press goes to a focused
// window of the test, and Wine turns it into the hotkey.
TEST(HotkeysWindows, PressWithXdotoolReachesTheHandlerOnTheLoopThread) {
    ASSERT_EQ(shell_build(config()), std::nullopt);
    std::mutex mutex;
    std::vector<std::pair<Hotkey, KeyEvent>> events;
    std::atomic<bool> off_loop = false;
    std::atomic<bool> released = false;
    // The handler holds references to locals, so it is cleared below before they go out of scope.
    // A release ends the loop with 0; the 1 from the presser thread means that none came in time.
    hotkeys_set_handler([&](const Hotkey& hotkey, KeyEvent event) {
        if (!shell_on_loop_thread()) off_loop = true;
        std::lock_guard lock(mutex);
        events.emplace_back(hotkey, event);
        if (event == KeyEvent::released) {
            released = true;
            shell_exit(0);
        }
    });
    const Hotkey toggle{kModCtrl | kModAlt, "KeyD"};
    HWND focus = wintest::create_window(L"zeb keys", {200, 200, 600, 500});
    std::thread presser;
    bool xdotool = false;
    auto code = shell_run([&]() -> Failure {
        if (auto failure = hotkeys_register(toggle)) return failure;
        SetForegroundWindow(focus);
        // Waiting on a second thread leaves the loop thread free to handle the messages that bring
        // the focus and the hotkey.
        presser = std::thread([&] {
            // Wine gives the window the focus once the window manager has mapped it.
            wait_for([&] { return GetForegroundWindow() == focus; });
            xdotool = wintest::start_unix(L"/usr/bin/xdotool key --delay 50 ctrl+alt+d");
            if (!wait_for([&] { return released.load(); })) shell_exit(1);
        });
        return std::nullopt;
    });
    presser.join();
    DestroyWindow(focus);
    hotkeys_set_handler(nullptr);
    EXPECT_EQ(hotkeys_unregister(toggle), std::nullopt);
    ASSERT_TRUE(code) << code.error;
    ASSERT_TRUE(xdotool) << "xdotool did not start";
    EXPECT_EQ(*code.value, 0) << "no release within 10 s";
    EXPECT_FALSE(off_loop);
    std::lock_guard lock(mutex);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0], std::make_pair(toggle, KeyEvent::pressed));
    EXPECT_EQ(events[1], std::make_pair(toggle, KeyEvent::released));
}

}  // namespace
}  // namespace zeb
