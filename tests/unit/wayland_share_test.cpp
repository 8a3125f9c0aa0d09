/*
 * Checks how a share is tied to a monitor on Wayland, where the label's id names none, and how the
 * drawing is moved on when that tie is a guess. The first tests pass plain values to the session
 * check, the monitor choice and the guess flag. The WaylandShare tests run the host against a fake
 * desktop: they call handle_share(), the tray menu, the notice or the shortcut, then read back
 * window positions, the last status and the recorded calls. State carries over within a test, so
 * the order of its steps matters. Clearing the fake environment turns the session into an X11 one
 * for contrast.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host/monitor_move.h"
#include "host/monitor_notice.h"
#include "host/share.h"
#include "host/tray_menu.h"
#include "host_fixture.h"
#include "platform/system.h"

namespace zeb {
namespace {

// Builds a monitor whose top edge is at 0 and whose id follows from its left edge, so x 1920 gives
// id 2920. Monitors at different whole x therefore have different ids.
Monitor monitor(const std::string& name, double x, double w, double h, bool primary = false) {
    return Monitor{name, 1000 + static_cast<int64_t>(x), {x, 0, w, h}, primary};
}

// Either variable is enough: a non-empty WAYLAND_DISPLAY counts even beside a session type of x11.
// The session type is compared with case, so "Wayland" does not count, and an empty display is the
// same as none.
TEST(WaylandSession, FromTheSessionTypeOrTheWaylandDisplay) {
    struct Case {
        std::map<std::string, std::string> env;
        bool wayland;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{{"XDG_SESSION_TYPE", "wayland"}}, true},
        {{{"XDG_SESSION_TYPE", "x11"}}, false},
        {{{"XDG_SESSION_TYPE", "Wayland"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"WAYLAND_DISPLAY", ""}}, false},
        {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}}, true},
    };
    for (const auto& c : cases) {
        fake::reset();
        fake::with_world([&](fake::World& w) { w.env = c.env; });
        EXPECT_EQ(system_wayland_session(), c.wayland) << c.env.size();
    }
}

// Each rule only narrows what the one before left open. A single size fit wins even with the
// pointer on another monitor; several fits are settled by the pointer, then by the primary
// monitor, then by the first in the list.
TEST(ChooseCapturedMonitor, SizeThenAspectThenPointerThenPrimary) {
    // Both have the aspect 16:9, so a 1280×720 capture fits the two of them and the pointer has to
    // decide.
    const std::vector<Monitor> pair = {monitor("A", 0, 1920, 1080),
                                       monitor("B", 1920, 2560, 1440, true)};
    const std::vector<Monitor> twins = {monitor("A", 0, 1920, 1080),
                                        monitor("B", 1920, 1920, 1080, true),
                                        monitor("C", 3840, 1920, 1080)};
    // The aspects are 1.25, 1.78 and 1.6, so 1280×720 (1.78) fits only B and 720×1280 (0.56) fits
    // none. None is primary, which lets the last case reach the fallback to the first monitor.
    const std::vector<Monitor> mixed = {monitor("A", 0, 1280, 1024), monitor("B", 1280, 1920, 1080),
                                        monitor("C", 3200, 1920, 1200)};
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        ShareRequest request;
        // Empty when the pointer's position is not known, which skips straight to the primary
        // monitor.
        std::optional<ScreenPoint> pointer;
        std::optional<std::size_t> expected;
    };
    // Kind and label are the same in every case, so the differing results come from the size, the
    // monitors and the pointer.
    auto req = [](double w, double h) { return ShareRequest{w, h, "monitor", "screen:0:0"}; };
    const std::vector<Case> cases = {
        {"no monitors", {}, req(1920, 1080), ScreenPoint{10, 10}, std::nullopt},
        {"the only size fit, pointer elsewhere", pair, req(1920, 1080), ScreenPoint{2000, 10}, 0},
        {"the other size fit", pair, req(2560, 1440), ScreenPoint{10, 10}, 1},
        {"size within a pixel", pair, req(1920.6, 1079.5), std::nullopt, 0},
        {"twins: the one under the pointer", twins, req(1920, 1080), ScreenPoint{3900, 500}, 2},
        {"twins: left edge belongs to the monitor", twins, req(1920, 1080), ScreenPoint{1920, 0},
         1},
        {"twins: pointer off every monitor gives the primary", twins, req(1920, 1080),
         ScreenPoint{-5, 5}, 1},
        {"twins: no pointer gives the primary", twins, req(1920, 1080), std::nullopt, 1},
        {"downscaled capture: the single aspect fit", mixed, req(1280, 720), ScreenPoint{10, 10},
         1},
        {"downscaled 16:9 pair: pointer decides", pair, req(1280, 720), ScreenPoint{100, 100}, 0},
        {"no size, no aspect: pointer among all", mixed, req(720, 1280), ScreenPoint{3300, 10}, 2},
        {"zero size: pointer among all", mixed, req(0, 0), ScreenPoint{1300, 10}, 1},
        {"zero size, no pointer, none primary: first", mixed, req(0, 0), std::nullopt, 0},
    };
    // A monitor spans its left edge but not its right one: x 1920 is on the second twin, not the
    // first. The size may be off by a fraction, as 1920.6×1079.5 still fits 1920×1080.
    for (const auto& c : cases) {
        EXPECT_EQ(choose_captured_monitor(c.monitors, c.request, c.pointer), c.expected) << c.what;
    }
}

// Compared in full with the status the host sends, so a change of wording there has to be made
// here too.
const std::string kWaylandWindowText =
    "sdílíte okno – ve Waylandu nelze zjistit, kde okno je, kresby jsou vidět jen v Meetu; "
    "pro kreslení sdílejte celou obrazovku";

// A choice counts as a guess when size and aspect leave more than one candidate, whichever monitor
// is then taken. 1280×720 fits both of the pair by aspect, so it is a guess, while the same
// capture with one monitor is not.
TEST(ShareGuess, OnlyWhenTheCapturedSizeFitsSeveralMonitorsOnWayland) {
    const std::vector<Monitor> twins = {monitor("A", 0, 1920, 1080),
                                        monitor("B", 1920, 1920, 1080, true)};
    const std::vector<Monitor> pair = {monitor("A", 0, 1920, 1080),
                                       monitor("B", 1920, 2560, 1440, true)};
    struct Case {
        const char* what;
        bool wayland;
        std::vector<Monitor> monitors;
        ShareRequest request;
        bool guessed;
    };
    auto req = [](double w, double h) { return ShareRequest{w, h, "monitor", "screen:0:0"}; };
    const std::vector<Case> cases = {
        {"twins of the captured size", true, twins, req(1920, 1080), true},
        {"one of the captured size", true, pair, req(1920, 1080), false},
        {"a scaled capture fitting both by aspect", true, pair, req(1280, 720), true},
        {"a single monitor", true, {monitor("A", 0, 1920, 1080)}, req(1280, 720), false},
        {"no fit at all among several", true, twins, req(720, 1280), true},
        {"X11 names the monitor", false, twins, req(1920, 1080), false},
    };
    for (const auto& c : cases) {
        fake::reset();
        fake::with_world([&](fake::World& w) {
            w.monitors = c.monitors;
            // The variable is all that separates the two kinds of session here; the reset before
            // it leaves the X11 case without one.
            if (c.wayland) w.env["WAYLAND_DISPLAY"] = "wayland-0";
        });
        EXPECT_EQ(resolve_share(c.request).guessed, c.guessed) << c.what;
    }
}

struct WaylandShare : test::HostFixture {
    void SetUp() override {
        HostFixture::SetUp();
        // Tests in this fixture begin on Wayland; those that compare with X11 clear the
        // environment themselves.
        fake::with_world([](fake::World& w) { w.env["WAYLAND_DISPLAY"] = "wayland-0"; });
        // Two monitors of one size: the label's id 0 would name the first on X11.
        add_monitor("DP-1", 300, {0, 0, 1920, 1080});
        // The second monitor is the primary one, so a share that lands on DP-1 was not settled by
        // the primary fallback.
        add_monitor("DP-2", 400, {1920, 0, 1920, 1080}, true);
    }
    static void point_at(double x, double y) {
        fake::with_world([&](fake::World& w) { w.pointer = ScreenPoint{x, y}; });
    }
    // Empty while there is no overlay. Callers that read x straight from the result need a share
    // to have made the window first.
    static std::optional<PhysicalPosition> overlay_position() {
        auto overlay = fake::window("overlay");
        if (!overlay) return std::nullopt;
        return overlay->position;
    }
};

// The ids are set against the pointer on purpose: id 1 with the pointer on DP-1, then id 0 with
// the pointer on DP-2. Following the id would swap both results.
TEST_F(WaylandShare, ScreenIdIsNoMonitorThePointerDecides) {
    point_at(100, 100);
    handle_share(state, {1920, 1080, "monitor", "screen:1:0"});
    EXPECT_EQ(last_status(), status(true, "monitor DP-1 (1920×1080)"));
    point_at(3000, 100);
    handle_share(state, {1920, 1080, "monitor", "screen:0:0"});
    EXPECT_EQ(last_status(), status(true, "monitor DP-2 (1920×1080)"));
    EXPECT_EQ(overlay_position()->x, 1920);

    // The same share in an X11 session takes the label's id as the monitor's position.
    fake::with_world([](fake::World& w) { w.env.clear(); });
    // The pointer still stands at x 3000, on DP-2, so DP-1 can only come from the label's id 0.
    handle_share(state, {1920, 1080, "monitor", "screen:0:0"});
    EXPECT_EQ(last_status(), status(true, "monitor DP-1 (1920×1080)"));
}

TEST_F(WaylandShare, WindowShareSaysWhyNothingIsFollowed) {
    // Window 5 exists and has a known frame, so the refusal below is not due to a missing window.
    fake::with_world([](fake::World& w) { w.foreign_windows[5] = {10, 10, 800, 600}; });
    handle_share(state, {0, 0, std::nullopt, std::nullopt});
    // Drawing is switched on once, before the loop, so the checks after it show that the window
    // shares turned it off.
    set_draw(state, DrawState{true, "arrow", "#000000", true, 0.05});
    // Either sign makes it a window share: the kind alone, with a label of "x", or the label's
    // prefix alone, with no kind.
    for (const ShareRequest& request :
         {ShareRequest{800, 600, "window", "window:5:0"}, ShareRequest{800, 600, "window", "x"},
          ShareRequest{800, 600, std::nullopt, "window:5"}}) {
        handle_share(state, request);
        EXPECT_EQ(last_status(), status(false, kWaylandWindowText)) << *request.label;
    }
    EXPECT_FALSE(state.draw->value.on);
    EXPECT_FALSE(fake::window("overlay")->visible);
    EXPECT_FALSE(fake::window("toolbar")->visible);
    // No follower may be left running after the three refused shares; the count is read under the
    // mutex that belongs to it.
    std::lock_guard lock(state.followers->mutex);
    EXPECT_EQ(state.followers->live, 0);
}

TEST_F(WaylandShare, TrayMenuOffersTheNextMonitorOnlyOnWayland) {
    auto item_ids = [] {
        std::vector<std::string> ids;
        fake::with_world([&](fake::World& w) {
            for (const auto& item : w.tray->options.items) ids.push_back(item.id);
        });
        return ids;
    };
    // A Failure holds a text when something went wrong, so ASSERT_FALSE means that the tray was
    // made.
    ASSERT_FALSE(create_tray(state));
    EXPECT_EQ(item_ids(),
              (std::vector<std::string>{"status", "stop-draw", "next-monitor", "quit"}));
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.tray->options.items[2].text, "Přesunout kreslení na další monitor");
        EXPECT_TRUE(w.tray->options.items[2].enabled);
        // The menu is put together when the tray is made, so the old tray is dropped and a new one
        // created for the X11 session.
        w.tray.reset();
        w.env.clear();
    });
    ASSERT_FALSE(create_tray(state));
    EXPECT_EQ(item_ids(), (std::vector<std::string>{"status", "stop-draw", "quit"}));
}

// The moves follow the order of the monitors and wrap from the last to the first. Each step starts
// where the one before ended, so the table's order is part of the test.
TEST_F(WaylandShare, MoveGoesRoundTheMonitorsWithTheToolbar) {
    add_monitor("HDMI-1", 500, {3840, 0, 1280, 1024});
    ASSERT_FALSE(create_tray(state));
    point_at(10, 10);
    handle_share(state, {1920, 1080, "monitor", "screen:7:0"});
    ASSERT_EQ(overlay_position()->x, 0);
    struct Step {
        int32_t x;
        uint32_t width;
        std::string text;
    };
    const std::vector<Step> steps = {
        {1920, 1920, "monitor DP-2 (1920×1080)"},
        {3840, 1280, "monitor HDMI-1 (1280×1024)"},
        {0, 1920, "monitor DP-1 (1920×1080)"},
    };
    for (const auto& [x, width, text] : steps) {
        fake::choose_menu("next-monitor");
        EXPECT_EQ(overlay_position()->x, x) << text;
        EXPECT_EQ(fake::window("overlay")->size.width, width) << text;
        // No new share comes between the moves, yet the toolbar goes along, 16 from the left edge
        // of each monitor: 1936, 3856, then 16.
        EXPECT_EQ(fake::window("toolbar")->position.x, x + 16) << text;
        EXPECT_TRUE(fake::window("toolbar")->visible);
        EXPECT_EQ(last_status(), status(true, text));
    }
}

TEST_F(WaylandShare, AGuessIsNamedInANoticeThatEachMoveReplaces) {
    auto notice = [] {
        std::optional<Notice> out;
        fake::with_world([&](fake::World& w) {
            if (w.notices.contains(kMonitorNoticeId)) out = w.notices.at(kMonitorNoticeId);
        });
        return out;
    };
    ASSERT_FALSE(create_tray(state));
    point_at(10, 10);
    // The size fits both monitors, so DP-1 is chosen by the pointer alone and the host has to say
    // so.
    handle_share(state, {1920, 1080, "monitor", "screen:3:0"});
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->summary, "Kreslí na: monitor DP-1 (1920×1080)");
    EXPECT_EQ(notice()->body,
              "stejnou velikost má více monitorů – pokud sdílíte jiný, přesuňte kreslení na další "
              "monitor");
    ASSERT_EQ(notice()->actions.size(), 1U);
    EXPECT_EQ(notice()->actions[0].id, "next-monitor");
    EXPECT_EQ(notice()->actions[0].text, "Přesunout kreslení na další monitor");

    // The notice's action moves like the tray's item; either move says so in the same notice.
    fake::choose_notice_action(kMonitorNoticeId, "next-monitor");
    EXPECT_EQ(overlay_position()->x, 1920);
    EXPECT_EQ(fake::window("toolbar")->position.x, 1920 + 16);
    EXPECT_EQ(last_status(), status(true, "monitor DP-2 (1920×1080)"));
    EXPECT_EQ(notice()->summary, "Kreslí na: monitor DP-2 (1920×1080)");
    fake::choose_menu("next-monitor");
    EXPECT_EQ(notice()->summary, "Kreslí na: monitor DP-1 (1920×1080)");
    // An action the notice does not offer must neither move the overlay nor send another notice.
    fake::choose_notice_action(kMonitorNoticeId, "something-else");
    EXPECT_EQ(overlay_position()->x, 0);
    // One for the share, one for the notice's action and one for the tray's item. Each reuses the
    // same notice id, so nothing has to be withdrawn in between.
    EXPECT_EQ(calls_with("notify ").size(), 3U);
    EXPECT_TRUE(calls_with("withdraw_notice").empty());

    // A share that leaves no doubt takes the notice away, and a move then says nothing new.
    add_monitor("HDMI-1", 500, {3840, 0, 2560, 1440});
    fake::clear_calls();
    // All three monitors are 16:9, but only HDMI-1 has exactly this size, and a size fit comes
    // before aspect.
    handle_share(state, {2560, 1440, "monitor", "screen:3:0"});
    EXPECT_EQ(calls_with("withdraw_notice"),
              std::vector<std::string>{"withdraw_notice monitor-guess"});
    EXPECT_FALSE(notice());
    fake::choose_menu("next-monitor");
    EXPECT_EQ(last_status(), status(true, "monitor DP-1 (1920×1080)"));
    EXPECT_TRUE(calls_with("notify").empty());

    // On X11 the label names the monitor: no notice, nothing taken away.
    fake::with_world([](fake::World& w) { w.env.clear(); });
    fake::clear_calls();
    handle_share(state, {1920, 1080, "monitor", "screen:0:0"});
    EXPECT_TRUE(calls_with("notify").empty());
    EXPECT_TRUE(calls_with("withdraw_notice").empty());
}

TEST_F(WaylandShare, TheMoveIsASecondDesktopShortcutBesideTheToggle) {
    start_host();
    auto offered = calls_with("desktop_shortcut");
    EXPECT_EQ(offered,
              std::vector<std::string>{
                  "desktop_shortcut next-monitor 3 KeyM Přesunout kreslení na další monitor"});
    // Offered first, so that the toggle's binding carries it.
    auto all = fake::calls();
    // Gives the first call with the prefix as an iterator into one copied list, so a smaller
    // result means an earlier call.
    auto at = [&](const std::string& prefix) {
        return std::ranges::find_if(all, [&](const auto& c) { return c.starts_with(prefix); });
    };
    EXPECT_LT(at("desktop_shortcut"), at("hotkey_register 3 KeyD"));

    point_at(10, 10);
    handle_share(state, {1920, 1080, "monitor", "screen:0:0"});
    fake::press_desktop_shortcut("next-monitor");
    EXPECT_EQ(overlay_position()->x, 1920);
    EXPECT_EQ(last_status(), status(true, "monitor DP-2 (1920×1080)"));

    // Not on X11: the share's label names the monitor there.
    fake::reset();
    // The reset has also dropped the WAYLAND_DISPLAY set in SetUp(), which makes this second start
    // an X11 one.
    start_host();
    EXPECT_TRUE(calls_with("desktop_shortcut").empty());
}

// Covers two ways to have no target: before any share, when a move must not even create a window,
// and after a window share has replaced a monitor share.
TEST_F(WaylandShare, MoveDoesNothingWithoutAMonitorTarget) {
    ASSERT_FALSE(create_tray(state));
    fake::choose_menu("next-monitor");
    EXPECT_TRUE(calls_with("create_window").empty());
    handle_share(state, {1920, 1080, "monitor", "screen:0:0"});
    handle_share(state, {800, 600, "window", "window:5:0"});
    fake::clear_calls();
    // Counted before the move, so that a status sent by it would show as an extra frame.
    auto frames = sent().size();
    fake::choose_menu("next-monitor");
    EXPECT_TRUE(calls_with("set_position").empty());
    EXPECT_TRUE(calls_with("show_topmost").empty());
    EXPECT_EQ(sent().size(), frames);
}

}  // namespace
}  // namespace zeb
