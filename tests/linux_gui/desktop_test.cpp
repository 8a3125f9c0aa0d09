// The desktop seam on X11: the monitors of the virtual screen, other clients' windows, and the
// pointer passing through our windows.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "host/floating_windows.h"
#include "linux_gui/gui_test_support.h"
#include "platform/desktop.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// Expects the display to be set up as one monitor of 1920 by 1080 at the origin; on another screen
// layout this test fails.
TEST(Desktop, MonitorsOfTheVirtualScreen) {
    auto monitors = desktop_monitors();
    ASSERT_EQ(monitors.size(), 1U);
    EXPECT_EQ(monitors[0].rect, (ScreenRect{0, 0, 1920, 1080}));
    ASSERT_FALSE(monitors[0].name.empty());
    // The handle is the atom of the monitor's name, as a screen capturer reports it.
    Atom name_atom = XInternAtom(x_display(), monitors[0].name.c_str(), True);
    // The True above only looks the atom up. A name that nobody has interned gives None, which is
    // 0, rather than a new atom.
    EXPECT_EQ(monitors[0].handle, static_cast<int64_t>(name_atom));
}

// A window of another X client, framed by the window manager.
struct ForeignWindow {
    Window id = 0;

    ForeignWindow(int x, int y, unsigned width, unsigned height) {
        Display* d = x_display();
        id = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, width, height, 0, 0, 0xffffff);
        XStoreName(d, id, "foreign");
        XSizeHints hints{};
        hints.flags = USPosition;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints(d, id, &hints);
        XMapWindow(d, id);
        XSync(d, False);
    }
    ~ForeignWindow() {
        XDestroyWindow(x_display(), id);
        XSync(x_display(), False);
    }
    bool framed() const {
        Atom extents = XInternAtom(x_display(), "_NET_FRAME_EXTENTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x_display(), id, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data);
        if (data) XFree(data);
        return items == 4 && x_viewable(id);
    }
    // The window itself is unmapped, not only hidden with its frame.
    bool unmapped() const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x_display(), id, &attributes) &&
               attributes.map_state == IsUnmapped;
    }
};

TEST(Desktop, ForeignWindowFrameIncludesTheWindowManagersFrame) {
    ForeignWindow foreign(200, 150, 400, 300);
    ASSERT_TRUE(eventually([&] { return foreign.framed(); }));
    auto frame = desktop_window_frame(static_cast<int64_t>(foreign.id));
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, x_frame_of(foreign.id));
    // The client area is 300 high, so a greater height shows that the frame's own borders were
    // counted.
    EXPECT_GT(frame->height, 300);

    XMoveWindow(x_display(), foreign.id, 500, 400);
    XSync(x_display(), False);
    // The window manager carries out the move in its own time. Asking for a frame that differs
    // from the old one as well as matching the server keeps the state before the move from
    // passing.
    EXPECT_TRUE(eventually([&] {
        auto moved = desktop_window_frame(static_cast<int64_t>(foreign.id));
        return moved && *moved != *frame && *moved == x_frame_of(foreign.id);
    }));
}

TEST(Desktop, MinimisedAndMissingWindowsHaveNoFrame) {
    ForeignWindow foreign(100, 100, 300, 200);
    ASSERT_TRUE(eventually([&] { return foreign.framed(); }));
    ASSERT_TRUE(desktop_window_frame(static_cast<int64_t>(foreign.id)));

    XIconifyWindow(x_display(), foreign.id, DefaultScreen(x_display()));
    XSync(x_display(), False);
    EXPECT_TRUE(
        eventually([&] { return !desktop_window_frame(static_cast<int64_t>(foreign.id)); }));

    // The window manager may mark the window iconic before it unmaps it; mapping it before that
    // changes nothing and asks the window manager for nothing.
    ASSERT_TRUE(eventually([&] { return foreign.unmapped(); }));
    XMapWindow(x_display(), foreign.id);
    XSync(x_display(), False);
    EXPECT_TRUE(eventually(
        [&] { return desktop_window_frame(static_cast<int64_t>(foreign.id)).has_value(); }));

    EXPECT_FALSE(desktop_window_frame(0));
    EXPECT_FALSE(desktop_window_frame(-5));
    EXPECT_FALSE(desktop_window_frame(int64_t{1} << 40));
}

TEST(Desktop, AWindowThatIsGoneHasNoFrame) {
    Window gone = 0;
    {
        ForeignWindow foreign(10, 10, 50, 50);
        gone = foreign.id;
        ASSERT_TRUE(eventually([&] { return foreign.framed(); }));
    }
    // The closing brace above ran the destructor, so the id now names nothing and the query must
    // give no frame rather than stop on the X error.
    EXPECT_FALSE(desktop_window_frame(static_cast<int64_t>(gone)));
}

TEST(Desktop, ClickThroughLetsThePointerPassAndBack) {
    open_loaded(test_window("through", "page.html", floating_window_options(false)));
    ASSERT_FALSE(shell_set_position("through", {600, 500}));
    ASSERT_FALSE(shell_set_click_through("through", true));
    ASSERT_FALSE(shell_show_topmost("through"));
    Window native = x_window("through");
    ASSERT_TRUE(eventually([&] {
        return x_viewable(native) && desktop_window_frame(static_cast<int64_t>(native)) ==
                                         std::optional<ScreenRect>(ScreenRect{600, 500, 320, 200});
    }));

    // The first click passes through; only the second, after click-through is off, arrives.
    ASSERT_EQ(std::system("xdotool mousemove 700 600 click 1"), 0);
    ASSERT_FALSE(shell_set_click_through("through", false));
    (void)shell_size("through");  // returns once the loop thread has applied the change
    ASSERT_EQ(std::system("xdotool mousemove 701 601 click 1"), 0);
    ASSERT_TRUE(wait_for_record(
        [](const Recorded& r) { return r.label == "through" && r.command == "pointer"; }));
    int pointers = 0;
    for (const auto& r : recorded()) {
        if (r.label == "through" && r.command == "pointer") {
            ++pointers;
            EXPECT_EQ(r.args["x"], 701);
        }
    }
    EXPECT_EQ(pointers, 1);
}

}  // namespace
}  // namespace zeb::gui_test
