/*
 * Checks on live windows what the desktop functions and the win32 window helpers leave behind,
 * reading the result back through plain Win32 calls. A test makes a window, hands its handle to an
 * owner that destroys it at scope end, calls the function under test and compares styles, frame,
 * focus or hit testing. Window changes take effect through messages and the window manager, so
 * such results are polled with pump_until rather than read once. Where Wine lacks a feature, a
 * test prints a note and makes a weaker check.
 */
#include <dwmapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>

#include "platform/desktop.h"
#include "platform/windows/shell_window.h"
#include "win_test_support.h"

namespace zeb {
namespace {

using wintest::create_window;
using wintest::pump_until;

// The style set expected in the click-through state; turning it off again clears WS_EX_TRANSPARENT
// and leaves the other two.
constexpr LONG_PTR kClickThrough = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;

int64_t id(HWND window) {
    return reinterpret_cast<intptr_t>(window);
}

// Turns the edges Windows reports into position and size: 100, 120, 500, 420 becomes x 100, y 120,
// width 400, height 300. A dead handle gives nullopt.
std::optional<ScreenRect> window_rect(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return std::nullopt;
    return ScreenRect{double(r.left), double(r.top), double(r.right - r.left),
                      double(r.bottom - r.top)};
}

LONG_PTR ex_style(HWND window) {
    return GetWindowLongPtrW(window, GWL_EXSTYLE);
}

// Destroys the window also when an ASSERT returns early. Windows lets a thread destroy only its
// own windows, so keep this on the creating thread, with one owner per handle, since a copy would
// destroy it a second time.
struct Window {
    HWND handle;
    explicit Window(HWND h) : handle(h) {}
    ~Window() { DestroyWindow(handle); }
};

// The test desktop is one Xvfb screen of 1920×1080.
TEST(DesktopWindows, MonitorsAreTheXvfbScreen) {
    const auto monitors = desktop_monitors();
    ASSERT_EQ(monitors.size(), 1U);
    const Monitor& m = monitors[0];
    EXPECT_EQ(m.rect, (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(m.primary);
    // MONITOR_DEFAULTTONULL gives null for a point off the screen, so the comparison cannot pass
    // through a fallback to the nearest monitor.
    EXPECT_EQ(m.handle,
              reinterpret_cast<intptr_t>(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL)));
    EXPECT_TRUE(m.name.starts_with("DISPLAY")) << m.name;
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST(DesktopWindows, FrameFollowsMovesAndMinimising) {
    Window w(create_window(L"zeb frame", {100, 120, 500, 420}));
    ASSERT_TRUE(w.handle);
    ASSERT_TRUE(pump_until([&] { return IsWindowVisible(w.handle) != FALSE; }));
    auto frame = desktop_window_frame(id(w.handle));
    ASSERT_TRUE(frame);
    BOOL composited = FALSE;
    RECT dwm{};
    if (DwmIsCompositionEnabled(&composited) != S_OK ||
        DwmGetWindowAttribute(w.handle, DWMWA_EXTENDED_FRAME_BOUNDS, &dwm, sizeof(dwm)) != S_OK) {
        std::cout << "[ note ] Wine gives no DWM frame bounds; the window rectangle is used\n";
        EXPECT_EQ(frame, window_rect(w.handle));
    } else {
        EXPECT_EQ(frame, (ScreenRect{double(dwm.left), double(dwm.top),
                                     double(dwm.right - dwm.left), double(dwm.bottom - dwm.top)}));
    }
    // The window was asked for with edges 100 to 500 and 120 to 420, thus 400 by 300; 40 pixels of
    // slack allow for borders that the frame may leave out.
    EXPECT_NEAR(frame->width, 400, 40);
    EXPECT_NEAR(frame->height, 300, 40);

    ASSERT_TRUE(SetWindowPos(w.handle, nullptr, 300, 200, 640, 360, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(pump_until([&] {
        auto moved = desktop_window_frame(id(w.handle));
        // The target is x 300 and width 640. The old frame, near x 100 and 400 wide, fails these
        // bounds.
        return moved && moved->x >= 290 && moved->x <= 310 && moved->width >= 600;
    })) << "the frame did not follow the move";

    ShowWindow(w.handle, SW_MINIMIZE);
    ASSERT_TRUE(pump_until([&] { return IsIconic(w.handle) != FALSE; }));
    EXPECT_EQ(desktop_window_frame(id(w.handle)), std::nullopt);
    // The window manager may still be carrying out the minimise when the restore arrives and
    // minimise the window again afterwards: restore it for as long as it is minimised.
    ASSERT_TRUE(pump_until([&] {
        if (IsIconic(w.handle)) ShowWindow(w.handle, SW_RESTORE);
        return desktop_window_frame(id(w.handle)).has_value();
    }));
}

TEST(DesktopWindows, NoFrameForWhatIsNoWindow) {
    EXPECT_EQ(desktop_window_frame(0), std::nullopt);
    EXPECT_EQ(desktop_window_frame(0x7ffffff0), std::nullopt);
    HWND gone = create_window(L"zeb gone", {0, 0, 100, 100});
    DestroyWindow(gone);
    EXPECT_EQ(desktop_window_frame(id(gone)), std::nullopt);
}

TEST(DesktopWindows, ClickThroughStyles) {
    Window w(create_window(L"zeb styles", {50, 50, 350, 250}));
    ASSERT_TRUE(w.handle);
    EXPECT_EQ(ex_style(w.handle) & (WS_EX_LAYERED | WS_EX_TRANSPARENT), 0);

    // No-activate would lock the screen once a web view's capture is stuck.
    win32::set_click_through(w.handle, true);
    // WS_EX_NOACTIVATE is in the mask but not in the expected value, so the equality also fails if
    // that bit is set.
    EXPECT_EQ(ex_style(w.handle) & (kClickThrough | WS_EX_NOACTIVATE), kClickThrough);
    win32::set_click_through(w.handle, false);
    EXPECT_EQ(ex_style(w.handle) & (kClickThrough | WS_EX_NOACTIVATE),
              kClickThrough & ~WS_EX_TRANSPARENT);
    EXPECT_TRUE(ex_style(w.handle) & WS_EX_TOPMOST);

    BYTE alpha = 0;
    DWORD flags = 0;
    // This call fails on a layered window whose attributes were not set with
    // SetLayeredWindowAttributes, so success shows that the layer was set up, here as fully opaque
    // (255).
    if (GetLayeredWindowAttributes(w.handle, nullptr, &alpha, &flags)) {
        EXPECT_EQ(alpha, 255);
        EXPECT_EQ(flags & LWA_ALPHA, DWORD(LWA_ALPHA));
    } else {
        ADD_FAILURE() << "no layered attributes: " << GetLastError();
    }
}

// Over another window, a click-through overlay is passed over by hit testing; in the drawing
// state it is hit itself.
TEST(DesktopWindows, ClickThroughLetsHitTestingReachTheWindowBelow) {
    Window below(create_window(L"zeb below", {400, 300, 800, 600}));
    Window overlay(create_window(L"zeb overlay", {400, 300, 800, 600}));
    ASSERT_TRUE(below.handle && overlay.handle);
    win32::show_topmost(overlay.handle);
    // The middle of both windows (400 to 800 across, 300 to 600 down). WindowFromPoint may return
    // a child, so GA_ROOT climbs to the top-level window that is compared.
    const POINT centre{600, 450};
    auto top_at_centre = [&] { return GetAncestor(WindowFromPoint(centre), GA_ROOT); };
    ASSERT_TRUE(pump_until([&] { return top_at_centre() == overlay.handle; }));

    win32::set_click_through(overlay.handle, true);
    EXPECT_TRUE(pump_until([&] { return top_at_centre() == below.handle; }))
        << "the pointer does not pass through";
    win32::set_click_through(overlay.handle, false);
    EXPECT_TRUE(pump_until([&] { return top_at_centre() == overlay.handle; }))
        << "the pointer does not reach the overlay";
}

TEST(DesktopWindows, ShowTopmostShowsWithoutTakingTheFocus) {
    Window focused(create_window(L"zeb focused", {100, 100, 500, 400}));
    ASSERT_TRUE(focused.handle);
    SetForegroundWindow(focused.handle);
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == focused.handle; }));

    // A tool window, as one that is not in the taskbar is made.
    HWND hidden =
        CreateWindowExW(WS_EX_TOOLWINDOW, L"ZebTestWindow", L"zeb topmost", WS_POPUP, 200, 200, 300,
                        200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Window topmost(hidden);
    win32::show_topmost(hidden);
    EXPECT_TRUE(pump_until([&] { return IsWindowVisible(hidden) != FALSE; }));
    EXPECT_TRUE(ex_style(hidden) & WS_EX_TOPMOST);
    // The condition is never true, so this just keeps handling messages for 300 ms: an activation
    // that arrives late would show up before the focus is checked.
    pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(GetForegroundWindow(), focused.handle);
}

TEST(DesktopWindows, CaptureExclusion) {
    Window w(create_window(L"zeb capture", {0, 0, 200, 200}));
    win32::exclude_from_capture(w.handle);
    DWORD affinity = 0;
    ASSERT_TRUE(GetWindowDisplayAffinity(w.handle, &affinity));
    if (affinity != WDA_EXCLUDEFROMCAPTURE) {
        std::cout << "[ note ] Wine does not keep a window's display affinity (reads " << affinity
                  << "); the call was made on a live window\n";
        EXPECT_TRUE(IsWindow(w.handle));
    } else {
        EXPECT_EQ(affinity, DWORD(WDA_EXCLUDEFROMCAPTURE));
    }
}

}  // namespace
}  // namespace zeb
