/*
 * Checks how a share request becomes a target on the desktop and what the host then does with its
 * overlay and toolbar windows. The first two tests run tables through parse_share_label and
 * choose_monitor directly. The others call handle_share on a fake desktop and compare the status,
 * the recorded window calls and the shared state. A window target also starts a follower on
 * another thread, so that test polls with eventually and takes the locks before reading the state
 * the follower changes.
 */
#include "host/share.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host_fixture.h"
#include "poll_until.h"

namespace zeb {
namespace {

// The kind is the text before the first colon, and it may be empty. The id must fill the whole
// second piece, with at most one sign in front; pieces after it are ignored, so
// "screen:+7:0:more:pieces" gives screen and 7.
TEST(ShareLabel, StrictSigned64BitDecimal) {
    struct Case {
        std::optional<std::string> label;
        std::optional<ShareLabel> expected;
    };
    // The two extremes of int64_t are accepted, and one step past either end gives no label
    // instead of a wrapped or clamped id. A space, a hex or exponent form, or a digit outside
    // ASCII also rejects the whole label, since a half-read id could point at another window.
    const std::vector<Case> cases = {
        {"window:12345:0", ShareLabel{"window", 12345}},
        {"window:12345", ShareLabel{"window", 12345}},
        {"screen:-1:0", ShareLabel{"screen", -1}},
        {"screen:+7:0:more:pieces", ShareLabel{"screen", 7}},
        {"x:0", ShareLabel{"x", 0}},
        {":5", ShareLabel{"", 5}},
        {"screen:007", ShareLabel{"screen", 7}},
        {"screen:9223372036854775807", ShareLabel{"screen", INT64_MAX}},
        {"screen:-9223372036854775808", ShareLabel{"screen", INT64_MIN}},
        {"screen:9223372036854775808", std::nullopt},
        {"screen:-9223372036854775809", std::nullopt},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"window", std::nullopt},
        {"window:", std::nullopt},
        {"window::0", std::nullopt},
        {"window:+", std::nullopt},
        {"window:-", std::nullopt},
        {"window:+-5", std::nullopt},
        {"window:--5", std::nullopt},
        {"window:abc", std::nullopt},
        {"window: 5", std::nullopt},
        {"window:5 ", std::nullopt},
        {"window:0x10", std::nullopt},
        {"window:1e3", std::nullopt},
        {"window:١٢", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_share_label(c.label), c.expected) << c.label.value_or("(none)");
}

// Monitors sit in a row at y 0, so a test gives x as the sum of the widths to the left. In the
// mixed set below, C starts at 1920 + 1280 = 3200.
Monitor monitor(const std::string& name, int64_t handle, double w, double h, bool primary = false,
                double x = 0) {
    return Monitor{name, handle, {x, 0, w, h}, primary};
}

// The rows fix the order of the clues. A size match within one pixel beats an equal aspect ratio,
// and when neither fits, the whole list stays in play. If several monitors remain, a screen label
// may pick one, then the primary is taken, then the first.
TEST(ChooseMonitor, EveryStep) {
    // Both have the ratio 1.78 (1920/1080 and 2560/1440), so aspect alone cannot tell them apart.
    // The primary comes second, which keeps "primary" distinct from "first" in the results.
    const std::vector<Monitor> two = {monitor("A", 100, 1920, 1080),
                                      monitor("B", 200, 2560, 1440, true, 1920)};
    // Equal sizes leave two exact matches, so the result has to come from the label or the primary
    // flag.
    const std::vector<Monitor> same = {monitor("A", 100, 1920, 1080),
                                       monitor("B", 200, 1920, 1080, true, 1920)};
    // None is primary, so falling back means position 0. B has the ratio 1.25, unlike the other
    // two. That is why its handle, 200, does not win for a 1920×1080 request: B is no longer a
    // candidate when the label is looked at.
    const std::vector<Monitor> mixed = {monitor("A", 100, 1920, 1080),
                                        monitor("B", 200, 1280, 1024, false, 1920),
                                        monitor("C", 300, 2560, 1440, false, 3200)};
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        ShareRequest request;
        // A position in the monitors vector, not a handle; nullopt is expected for the empty list.
        std::optional<std::size_t> expected;
    };
    auto req = [](double w, double h, std::optional<std::string> label = std::nullopt) {
        return ShareRequest{w, h, std::nullopt, std::move(label)};
    };
    // In the 1280×720 rows neither monitor has that size but both have its ratio, so the id
    // decides. Ids 0 and 1 work as positions and 100 as a handle, while 2, -1 and a window label
    // fall back to the primary at 1. A monitor of height 0 has no ratio to compare and counts as a
    // match: 1920×1080 rules out 1280×1024 and gives position 1.
    const std::vector<Case> cases = {
        {"no monitors", {}, req(1920, 1080), std::nullopt},
        {"one monitor, no size", {monitor("A", 1, 800, 600)}, req(0, 0), 0},
        {"16:9 pair, no size match: primary", two, req(1280, 720), 1},
        {"16:9 pair, screen id 0 is a position", two, req(1280, 720, "screen:0:0"), 0},
        {"16:9 pair, screen id 1 is a position", two, req(1280, 720, "screen:1:0"), 1},
        {"16:9 pair, screen id 2 is out of range", two, req(1280, 720, "screen:2:0"), 1},
        {"16:9 pair, screen handle", two, req(1280, 720, "screen:100:0"), 0},
        {"handle of a monitor whose aspect does not match", mixed, req(1920, 1080, "screen:200:0"),
         0},
        {"size match wins", two, req(2560, 1440), 1},
        {"size within one pixel", two, req(1919.5, 1080.4), 0},
        {"two size matches: primary", same, req(1920, 1080), 1},
        {"two size matches, screen position", same, req(1920, 1080, "screen:0:0"), 0},
        {"single aspect candidate", mixed, req(1280, 1024), 1},
        {"no aspect match: all candidates, none primary: first", mixed, req(720, 1280), 0},
        {"window kind: no position rule", two, req(1280, 720, "window:0:0"), 1},
        {"negative id as position", two, req(1280, 720, "screen:-1:0"), 1},
        {"zero size: all candidates", mixed, req(0, 0), 0},
        {"zero-height monitor matches any aspect",
         {monitor("A", 1, 1280, 1024), monitor("Z", 2, 100, 0)},
         req(1920, 1080),
         1},
    };
    for (const auto& c : cases) {
        // The label is parsed here and passed beside the request, so a row with a malformed or
        // absent label would reach choose_monitor as nullopt.
        EXPECT_EQ(choose_monitor(c.monitors, c.request, parse_share_label(c.request.label)),
                  c.expected)
            << c.what;
    }
}

struct Share : test::HostFixture {
    void share(double w, double h, std::optional<std::string> surface,
               std::optional<std::string> label) {
        handle_share(state, ShareRequest{w, h, std::move(surface), std::move(label)});
    }
    // Assigning to an id that exists replaces its rectangle, which is how the follower test moves
    // a window.
    void add_window(int64_t id, ScreenRect rect) {
        fake::with_world([&](fake::World& w) { w.foreign_windows[id] = rect; });
    }
    // Minimised ids live in a set apart from the rectangles, so the flag can be set before the
    // window is added and survives a later move.
    void set_minimised(int64_t id, bool minimised) {
        fake::with_world([&](fake::World& w) {
            if (minimised) {
                w.minimised_windows.insert(id);
            } else {
                w.minimised_windows.erase(id);
            }
        });
    }
};

// The label outranks the surface: a window label finds its window even for "browser", and a
// web-contents label means a browser tab even for "monitor". The surface "window" without a usable
// window id is an error and does not fall back to a monitor. Kinds are case-sensitive, so "Window"
// ends up at the monitor.
TEST_F(Share, ResolutionTexts) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    add_window(12345, {100, 50, 1280, 720});
    add_window(777, {0, 0, 1000, 1000});
    // Fractional sizes are rounded for the text: 1000.4 and 999.6 both show as 1000.
    add_window(778, {0, 0, 1000.4, 999.6});
    // Window 99 exists but is minimised, and it must be reported as not found, just like 555,
    // which was never added.
    set_minimised(99, true);
    add_window(99, {0, 0, 10, 10});
    struct Case {
        ShareRequest request;
        bool ok;
        std::string text;
    };
    // The warning compares aspect ratios, not sizes. A share of 1280×720 is 1.78 against 1.0 for
    // window 777, so the warning is added, while 1000×1049 is 0.95 and still passes. A size of 0×0
    // gives nothing to compare and no warning.
    const std::vector<Case> cases = {
        {{1280, 720, "window", "window:12345:0"}, true, "okno 12345 (1280×720)"},
        {{0, 0, std::nullopt, "window:12345"}, true, "okno 12345 (1280×720)"},
        {{0, 0, "browser", "window:12345:0"}, true, "okno 12345 (1280×720)"},
        {{1280, 720, "window", "window:777:0"},
         true,
         "okno 777 (1000×1000), pozor: poměr stran sdílení 1280×720 nesedí"},
        {{1000, 1049, "window", "window:777:0"}, true, "okno 777 (1000×1000)"},
        {{1000, 1000, "window", "window:778:0"}, true, "okno 778 (1000×1000)"},
        {{1280, 720, "window", "window:abc"},
         false,
         "sdílené okno: Chrome nepředal jeho ID (label \\\"window:abc\\\")"},
        {{1280, 720, "window", std::nullopt},
         false,
         "sdílené okno: Chrome nepředal jeho ID (label \\\"\\\")"},
        {{1280, 720, "window", "screen:1:0"},
         false,
         "sdílené okno: Chrome nepředal jeho ID (label \\\"screen:1:0\\\")"},
        {{0, 0, "window", "window:555:0"}, false, "sdílené okno 555 nenalezeno"},
        {{0, 0, "window", "window:99:0"}, false, "sdílené okno 99 nenalezeno"},
        {{0, 0, "browser", "screen:1:0"},
         false,
         "sdílíte kartu prohlížeče – kresby jsou vidět jen v Meetu"},
        {{0, 0, "monitor", "web-contents-media-stream://1:2"},
         false,
         "sdílíte kartu prohlížeče – kresby jsou vidět jen v Meetu"},
        {{0, 0, std::nullopt, "web-contents"},
         false,
         "sdílíte kartu prohlížeče – kresby jsou vidět jen v Meetu"},
        {{0, 0, "Window", "Window:12345"}, true, "monitor DISPLAY1 (1920×1080)"},
        {{0, 0, "monitor", "screen:-1:0"}, true, "monitor DISPLAY1 (1920×1080)"},
    };
    for (const auto& c : cases) {
        handle_share(state, c.request);
        EXPECT_EQ(last_status(), status(c.ok, c.text)) << c.request.label.value_or("(none)");
    }
    fake::with_world([](fake::World& w) { w.monitors.clear(); });
    share(0, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(last_status(), status(false, "nenalezen žádný monitor"));
    // The generation goes up once per share, whether it found a target or not. Here that is 16
    // table rows plus the share without monitors, so 17.
    EXPECT_EQ(state.share_generation->load(), cases.size() + 1);
}

TEST_F(Share, MonitorTargetCreatesPlacesAndShows) {
    // The negative x puts the monitor left of the origin, so a placement that ignored the
    // monitor's own offset would show up in the expected calls.
    add_monitor("DISPLAY1", 1, {-1920, 0, 1920, 1080}, true);
    share(1920, 1080, "monitor", "screen:1:0");
    // The comparison covers order as well as content: the overlay is placed, sized and shown
    // before the toolbar is created. The toolbar goes 16 right of the monitor's left edge (-1920 +
    // 16 = -1904) and 64 above its bottom (1080 - 64 = 1016).
    const std::vector<std::string> expected = {"create_window overlay",
                                               "click_through_on overlay",
                                               "set_position overlay -1920 0",
                                               "set_size overlay 1920 1080",
                                               "set_position overlay -1920 0",
                                               "set_size overlay 1920 1080",
                                               "show_topmost overlay",
                                               "create_window toolbar",
                                               "set_position toolbar -1904 1016",
                                               "show_topmost toolbar"};
    EXPECT_EQ(fake::calls(), expected);
    EXPECT_EQ(last_status(), status(true, "monitor DISPLAY1 (1920×1080)"));
    {
        // The first successful share leaves exactly one queued message. The creation failure test
        // below expects none.
        std::lock_guard lock(state.pending->mutex);
        EXPECT_EQ(state.pending->value.queue,
                  std::deque<std::string>{R"({"ms":2500,"t":"debug"})"});
    }
    // The toolbar names the overlay as its owner, which fits the creation order checked above.
    EXPECT_EQ(fake::window("toolbar")->options.owner, std::optional<std::string>("overlay"));

    // A second share reuses both windows and leaves the toolbar where it is for the same label.
    fake::clear_calls();
    share(1920, 1080, "monitor", "screen:1:0");
    EXPECT_TRUE(calls_with("create_window").empty());
    EXPECT_TRUE(calls_with("set_position toolbar").empty());
    EXPECT_EQ(calls_with("show_topmost"),
              (std::vector<std::string>{"show_topmost overlay", "show_topmost toolbar"}));
}

TEST_F(Share, NoTargetTurnsDrawingOffHidesAndReports) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    // This share has a target and creates both windows, so that the next one has something to
    // hide.
    share(0, 0, std::nullopt, std::nullopt);
    set_draw(state, DrawState{true, "rect", "#000000", false, 0.2});
    fake::clear_calls();
    share(0, 0, "browser", std::nullopt);
    // Turning drawing off changes the on flag alone; the other settings stay for the next time
    // drawing starts.
    EXPECT_EQ(state.draw->value, (DrawState{false, "rect", "#000000", false, 0.2}));
    EXPECT_EQ(calls_with("hide"), (std::vector<std::string>{"hide overlay", "hide toolbar"}));
    EXPECT_FALSE(fake::window("overlay")->visible);
    EXPECT_FALSE(fake::window("toolbar")->visible);
    EXPECT_TRUE(calls_with("create_window").empty());

    // Without windows nothing is hidden and nothing is created.
    fake::reset();
    // The reset also dropped the temporary directory from the fake world, so it is set again
    // before the host is used.
    fake::with_world([&](fake::World& w) { w.temp_dir = dir; });
    share(0, 0, "browser", std::nullopt);
    EXPECT_TRUE(calls_with("hide").empty());
    EXPECT_TRUE(calls_with("create_window").empty());
}

TEST_F(Share, OverlayCreationFailureIsReportedAndChangesNothingElse) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    fake::with_world([](fake::World& w) { w.window_creation_failure = "no display"; });
    // Set directly instead of through set_draw, so that nothing but the share itself can touch
    // windows or the log before the checks.
    state.draw->value.on = true;
    share(0, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(last_status(), status(false, "nelze vytvořit okno: no display"));
    EXPECT_TRUE(state.draw->value.on);
    EXPECT_TRUE(calls_with("hide").empty());
    EXPECT_TRUE(log_lines().empty());
    std::lock_guard lock(state.pending->mutex);
    EXPECT_TRUE(state.pending->value.queue.empty());
}

TEST_F(Share, CapturableWindowsAreNotExcluded) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    // Must be set before the first share, because the flag is checked in the options the windows
    // were created with.
    state.capturable = true;
    share(0, 0, std::nullopt, std::nullopt);
    EXPECT_FALSE(fake::window("overlay")->options.content_protected);
    EXPECT_FALSE(fake::window("toolbar")->options.content_protected);
}

// Waits until the condition holds (the follower polls every 80 ms).
template <class F>
bool eventually(F condition) {
    // Two seconds cover about 25 follower rounds (2000 / 80), so a slow machine has room, while a
    // condition that already holds ends the wait early.
    return poll_until(condition, std::chrono::seconds(2), std::chrono::milliseconds(10));
}

// One follower is taken through a move, a minimise and a restore of its window. Its work happens
// on another thread, so each change is awaited before the next one is made.
TEST_F(Share, FollowerTracksHidesShowsAndStopsOnTheNextShare) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    add_window(42, {100, 100, 800, 600});
    share(800, 600, "window", "window:42:0");
    EXPECT_EQ(last_status(), status(true, "okno 42 (800×600)"));
    EXPECT_EQ(fake::window("overlay")->position.x, 100);

    add_window(42, {150.5, 100, 800, 600});
    // The left edge 150.5 is rounded to 151 before the overlay is placed.
    EXPECT_TRUE(eventually([] { return fake::window("overlay")->position.x == 151; }));
    // 116 is the first left edge, 100, plus the toolbar's offset of 16; a toolbar that followed
    // would stand at 167.
    EXPECT_EQ(fake::window("toolbar")->position.x, 116);  // the follower never moves the toolbar

    // Drawing is switched on first, since otherwise the later check that minimising turns it off
    // would pass without proving anything.
    set_draw(state, DrawState{true});
    set_minimised(42, true);
    EXPECT_TRUE(eventually([] { return !fake::window("overlay")->visible; }));
    EXPECT_TRUE(eventually([] { return !fake::window("toolbar")->visible; }));
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(state.draw->mutex);
        return !state.draw->value.on;
    }));
    set_minimised(42, false);
    EXPECT_TRUE(eventually([] { return fake::window("overlay")->visible; }));
    EXPECT_TRUE(eventually([] { return fake::window("toolbar")->visible; }));
    {
        std::lock_guard lock(state.draw->mutex);
        EXPECT_FALSE(state.draw->value.on);  // drawing stays off
    }

    // Any share, even without a target, ends the follower: join_followers returns only once
    // every follower has ended.
    share(0, 0, "browser", std::nullopt);
    // After the join no follower is left to show the overlay again, so one plain check is enough
    // and no polling is needed.
    join_followers(state);
    EXPECT_FALSE(fake::window("overlay")->visible);
}

}  // namespace
}  // namespace zeb
