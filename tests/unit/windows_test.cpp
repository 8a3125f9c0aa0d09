/*
 * Checks how the host makes, places and resizes its two floating windows, the overlay and the
 * toolbar, against a fake shell. Rectangles go in as doubles, are rounded and clamped to whole
 * pixels, and come out as recorded shell calls and window states. The overlay's tests also report
 * frames back and follow the log lines and statuses these cause. The toolbar's position depends on
 * the scale and on the share label remembered in the host's state. Tests that expect an exact list
 * of calls either clear the record after their set-up or set the fake world up directly.
 */
#include "host/floating_windows.h"
#include "host/overlay_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/drawing.h"
#include "host/page_commands.h"
#include "host/toolbar.h"
#include "host/tray_status.h"
#include "host_fixture.h"

namespace zeb {
namespace {

// Positions are cut to the int32 range, sizes to 1 up to the uint32 maximum, and NaN gives 0 and
// 1. Rounding comes before the cut: 2147483647.5 becomes 2147483648, one too many for a position
// but still a valid size. The result for 2.5 is 3, which rules out rounding halves to even.
TEST(Placement, RoundsHalvesAwayFromZeroAndSaturates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t position;
        uint32_t size;
    };
    for (auto c : std::vector<Case>{{10.5, 11, 11},
                                    {-10.5, -11, 1},
                                    {10.49, 10, 10},
                                    {-0.4, 0, 1},
                                    {0, 0, 1},
                                    {0.5, 1, 1},
                                    {1.5, 2, 2},
                                    {2.5, 3, 3},
                                    {nan, 0, 1},
                                    {1e12, INT32_MAX, UINT32_MAX},
                                    {-1e12, INT32_MIN, 1},
                                    {inf, INT32_MAX, UINT32_MAX},
                                    {-inf, INT32_MIN, 1},
                                    {2147483647.4, INT32_MAX, 2147483647u},
                                    {2147483647.5, INT32_MAX, 2147483648u},
                                    {-2147483648.5, INT32_MIN, 1},
                                    {4294967295.4, INT32_MAX, UINT32_MAX},
                                    {4294967296.0, INT32_MAX, UINT32_MAX}}) {
        EXPECT_EQ(to_position(c.value), c.position) << c.value;
        EXPECT_EQ(to_size(c.value), c.size) << c.value;
    }
}

struct Windows : test::HostFixture {};

TEST_F(Windows, PlaceIssuesThePairTwice) {
    // The window is put straight into the fake world, so no creation call shows up in the exact
    // list below.
    fake::with_world([](fake::World& w) { w.windows["overlay"] = {}; });
    // The rectangle shows the rounding in use: 10.5 gives 11, -10.5 gives -11, a width of 0 is
    // raised to 1 and 1919.5 gives 1920. Position goes before size, and the pair is then repeated
    // unchanged.
    place_overlay(state, {10.5, -10.5, 0, 1919.5});
    EXPECT_EQ(fake::calls(),
              (std::vector<std::string>{"set_position overlay 11 -11", "set_size overlay 1 1920",
                                        "set_position overlay 11 -11", "set_size overlay 1 1920"}));
}

// The overlay's settled frames judged against its placements, step by step: what the host asks
// for, the frame the shell then reports with the geometry the window was last asked to take, and
// the log lines and statuses that follow.
TEST_F(Windows, ASettledFrameIsJudgedAgainstThePlacementItAnswers) {
    ASSERT_FALSE(ensure_overlay(state));
    const ScreenRect monitor{0, 0, 1920, 1080};
    // The monitor less a strip of 32 at the top: the bottom edge stays at 1080 while the top moves
    // down.
    const ScreenRect clamped{0, 32, 1920, 1048};
    const ScreenRect other{1920, 0, 1920, 1080};
    // The text names the frame the window got first and the one asked for second.
    const std::string clamped_refusal =
        "the window manager placed the overlay at 1920×1048 at (0, 32) instead of 1920×1080 at "
        "(0, 0)";
    const nlohmann::json shared = {{"t", "status"}, {"ok", true}, {"info", "monitor DP-1"}};
    const nlohmann::json warning = {
        {"t", "status"}, {"ok", false}, {"info", kMisplacedOverlayText}};
    enum class Ask { nothing, share, follow };  // a share also sets its status; following does not
    // One round: an optional placement, then one reported frame, then the output that this round
    // alone must add.
    struct Step {
        Ask ask;
        ScreenRect placed;  // where the host asks for (with ask)
        ScreenRect frame;
        // The geometry the window had last been asked to take when the frame settled. If it is not
        // the current placement, the frame answers an older request and is not judged.
        ScreenRect asked;
        std::vector<std::string> new_lines;
        std::vector<nlohmann::json> new_statuses;
    };
    // The steps share one overlay, so each builds on the last. A refusal is told once and then
    // kept quiet until the overlay lies as asked or is placed anew; lying as asked is logged only
    // when it ends a refusal. In the tenth step the frame matches what it answers, but the
    // placement has moved on to the first monitor, so nothing is said.
    const std::vector<Step> steps = {
        {Ask::share, monitor, monitor, monitor, {}, {shared}},
        {Ask::nothing, {}, clamped, monitor, {clamped_refusal}, {warning}},
        {Ask::nothing, {}, clamped, monitor, {}, {}},  // the same refusal again: already told
        {Ask::nothing,
         {},
         monitor,
         monitor,
         {"the overlay lies at 1920×1080 at (0, 0) as asked"},
         {shared}},
        {Ask::nothing, {}, monitor, monitor, {}, {}},
        {Ask::nothing, {}, clamped, monitor, {clamped_refusal}, {warning}},  // off its place again
        // Shared again: the share's own status, and the same refusal told again.
        {Ask::share, monitor, clamped, monitor, {clamped_refusal}, {shared, warning}},
        // Followed elsewhere, with a frame that settled for the placement before: not judged.
        {Ask::follow, other, clamped, monitor, {}, {}},
        // Lying as asked takes the warning back: the share's status shows again.
        {Ask::nothing,
         {},
         other,
         other,
         {"the overlay lies at 1920×1080 at (1920, 0) as asked"},
         {shared}},
        {Ask::follow, monitor, other, other, {}, {}},
        // Asked for the monitor and left on the other one: refused.
        {Ask::nothing,
         {},
         other,
         monitor,
         {"the window manager placed the overlay at 1920×1080 at (1920, 0) instead of 1920×1080 "
          "at (0, 0)"},
         {warning}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const auto& step = steps[i];
        // Both counts are taken before the placement, so that the status set by a share belongs to
        // this step's output.
        auto lines_before = log_lines().size();
        auto sent_before = sent().size();
        if (step.ask != Ask::nothing) place_overlay(state, step.placed);
        // Set before the frame is reported, which is why a refused share gives its own status
        // first and the warning second.
        if (step.ask == Ask::share) set_status(state, true, "monitor DP-1");
        fake::report_placement("overlay", step.frame, step.asked);
        auto lines = log_lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + long(lines_before), lines.end()),
                  step.new_lines);
        std::vector<nlohmann::json> statuses;
        auto bodies = sent();
        for (auto it = bodies.begin() + long(sent_before); it != bodies.end(); ++it) {
            auto message = nlohmann::json::parse(*it);
            // Other kinds of message may be sent as well; only the statuses are compared, in the
            // order they went out.
            if (message["t"] == "status") statuses.push_back(message);
        }
        EXPECT_EQ(statuses, step.new_statuses);
    }
}

TEST_F(Windows, OverlayIsCreatedOnceWithItsOptions) {
    ASSERT_FALSE(ensure_overlay(state));
    auto overlay = fake::window("overlay");
    ASSERT_TRUE(overlay);
    const auto& o = overlay->options;
    EXPECT_EQ(o.page, "index.html");
    EXPECT_EQ(o.title, "Quorvel Overlay");
    EXPECT_EQ(o.width, 200);
    EXPECT_EQ(o.height, 200);
    EXPECT_FALSE(o.resizable);
    EXPECT_FALSE(o.visible);
    EXPECT_TRUE(o.transparent);
    EXPECT_TRUE(o.placed_exactly);
    EXPECT_FALSE(o.decorations);
    EXPECT_TRUE(o.always_on_top);
    EXPECT_FALSE(o.focused);
    EXPECT_TRUE(o.skip_taskbar);
    EXPECT_TRUE(o.content_protected);
    EXPECT_TRUE(o.all_workspaces);
    // The overlay stands on its own; no other window is named as its owner.
    EXPECT_FALSE(o.owner);
    EXPECT_TRUE(o.on_page_loaded);
    EXPECT_TRUE(o.on_page_lost);
    // Read from the window and not from its options: clicks must pass through even before the
    // overlay is first shown.
    EXPECT_TRUE(overlay->click_through);
    EXPECT_FALSE(overlay->visible);

    fake::clear_calls();
    // With the window already there, a second call succeeds without asking anything of the shell,
    // so callers may repeat it freely.
    ASSERT_FALSE(ensure_overlay(state));
    EXPECT_TRUE(fake::calls().empty());
}

TEST_F(Windows, OverlayCreationFailureGivesTheShellText) {
    fake::with_world([](fake::World& w) { w.window_creation_failure = "no display"; });
    // The shell's text comes back unchanged, and the creation attempt is the only call: nothing
    // more is asked of a window that was not made.
    EXPECT_EQ(ensure_overlay(state), Failure("no display"));
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"create_window overlay"});
}

TEST_F(Windows, InteractiveStateSwitchesClickThrough) {
    ASSERT_FALSE(ensure_overlay(state));
    fake::clear_calls();
    set_overlay_interactive("overlay", true);
    EXPECT_FALSE(fake::window("overlay")->click_through);
    set_overlay_interactive("overlay", false);
    EXPECT_TRUE(fake::window("overlay")->click_through);
    EXPECT_EQ(fake::calls(),
              (std::vector<std::string>{"click_through_off overlay", "click_through_on overlay"}));
    // A window that does not exist is not made, and the others stay as they are.
    set_overlay_interactive("missing", true);
    // Showing a window that is not there must not fall back to the overlay, which has to stay
    // hidden.
    show_topmost("missing");
    EXPECT_FALSE(fake::window("missing"));
    EXPECT_TRUE(fake::window("overlay")->click_through);
    EXPECT_FALSE(fake::window("overlay")->visible);
}

struct Toolbar : test::HostFixture {
    void with_scale(double scale) {
        fake::with_world([&](fake::World& w) { w.scale_factor = scale; });
    }
};

// The margin of 16 and the height of 48 both grow with the scale. At 1.5 that gives x 24 and y
// 1080 − 24 − 72 = 984; at 1.25, x 20 and y 1080 − 20 − 60 = 1000. The sum is rounded last: 0.25 +
// 16 gives 16, and 100.5 − 16 − 48 = 36.5 gives 37.
TEST_F(Toolbar, PlacedAtTheBottomLeftCorner) {
    struct Case {
        ScreenRect rect;
        double scale;
        int32_t x;
        int32_t y;
    };
    for (auto c : std::vector<Case>{{{0, 0, 1920, 1080}, 1.0, 16, 1016},
                                    {{0, 0, 1920, 1080}, 1.5, 24, 984},
                                    {{-1920, 0, 1920, 1080}, 1.0, -1904, 1016},
                                    {{0.25, 0, 100, 100.5}, 1.0, 16, 37},
                                    {{0, 0, 1920, 1080}, 1.25, 20, 1000}}) {
        fake::reset();
        with_scale(c.scale);
        // The remembered label lives in the host's state, which outlasts the reset of the fake
        // world. The cases share one label, and a label already remembered would not count as a
        // new share.
        state.toolbar_label->value.reset();
        place_toolbar(state, "screen:1:0", c.rect);
        auto toolbar = fake::window("toolbar");
        ASSERT_TRUE(toolbar);
        EXPECT_EQ(toolbar->position.x, c.x) << c.scale;
        EXPECT_EQ(toolbar->position.y, c.y) << c.scale;
        EXPECT_TRUE(toolbar->visible);
    }
}

// Moved onto a monitor of another scale, the window is rescaled there, so the corner is worked
// out again with the new scale and height.
TEST_F(Toolbar, PlacedAgainWhenTheTargetMonitorHasAnotherScale) {
    fake::with_world([](fake::World& w) {
        w.scaled_areas = {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 2880, 1620}, 1.5}};
    });
    place_toolbar(state, "screen:1:0", {0, 0, 1920, 1080});
    EXPECT_EQ(fake::window("toolbar")->position.y, 1016);
    fake::clear_calls();
    place_toolbar(state, "screen:2:0", {1920, 0, 2880, 1620});
    auto toolbar = fake::window("toolbar");
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->size.height, 72u);
    // The first position still uses scale 1.0: 1920 + 16 = 1936 and 1620 − 16 − 48 = 1556. It
    // lands the window in the 1.5 area, where its height becomes 72, and the second position is
    // worked out from that.
    EXPECT_EQ(calls_with("set_position"),
              (std::vector<std::string>{"set_position toolbar 1936 1556",
                                        "set_position toolbar 1944 1524"}));
    EXPECT_EQ(toolbar->position.x, 1944);  // 16 × 1.5 from the left
    EXPECT_EQ(toolbar->position.y, 1524);  // 1620 − 24 − 72
}

TEST_F(Toolbar, CreatedWithItsOptionsAndFallbacks) {
    fake::with_world([](fake::World& w) {
        // With neither scale nor size to be read, placement falls back to scale 1.0 and a height
        // of 48 instead of giving up.
        w.scale_factor.reset();
        w.size_unreadable = true;
    });
    place_toolbar(state, "screen:1:0", {0, 0, 1920, 1080});
    auto toolbar = fake::window("toolbar");
    ASSERT_TRUE(toolbar);
    const auto& o = toolbar->options;
    EXPECT_EQ(o.page, "toolbar.html");
    EXPECT_EQ(o.title, "ZEB Toolbar");
    EXPECT_EQ(o.width, 48);
    EXPECT_EQ(o.height, 48);
    EXPECT_FALSE(o.owner);  // no overlay yet
    EXPECT_FALSE(o.visible);
    EXPECT_TRUE(o.always_on_top);
    EXPECT_FALSE(o.focused);
    // Only to restore a page that lost its process (page_recovery_test).
    EXPECT_TRUE(o.on_page_loaded);
    EXPECT_TRUE(o.on_page_lost);
    EXPECT_TRUE(o.skip_taskbar);
    EXPECT_TRUE(o.content_protected);
    // Unlike the overlay, the toolbar has to receive clicks.
    EXPECT_FALSE(toolbar->click_through);
    EXPECT_EQ(toolbar->position.x, 16);    // scale 1.0
    EXPECT_EQ(toolbar->position.y, 1016);  // height 48
}

TEST_F(Toolbar, TheFirstShareAlwaysPlacesIt) {
    // An empty label is still a label. Only an unset value means that the toolbar has not been
    // placed, so the two must not be treated alike.
    for (std::string label : {"", "screen:1:0"}) {
        fake::reset();
        state.toolbar_label->value.reset();
        place_toolbar(state, label, {0, 0, 1920, 1080});
        EXPECT_EQ(calls_with("set_position"),
                  std::vector<std::string>{"set_position toolbar 16 1016"})
            << label;
        EXPECT_TRUE(fake::window("toolbar")->visible);
        EXPECT_EQ(state.toolbar_label->value, std::optional<std::string>(label));
        // The same label again, empty or not, leaves it where it is.
        fake::clear_calls();
        // The rectangle is shifted by 100, so a toolbar placed again would go to x 116 and show up
        // as a call.
        place_toolbar(state, label, {100, 0, 1920, 1080});
        EXPECT_TRUE(calls_with("set_position").empty()) << label;
        EXPECT_TRUE(fake::window("toolbar")->visible);
    }
}

TEST_F(Toolbar, LabelDecidesWhetherToMove) {
    place_toolbar(state, "window:5:0", {0, 0, 1920, 1080});
    (void)shell_set_position("toolbar", {700, 300});  // the presenter drags it
    fake::clear_calls();
    // The label is unchanged, so the toolbar stays at 700, where it was dragged to.
    place_toolbar(state, "window:5:0", {0, 0, 1920, 1080});
    EXPECT_EQ(fake::window("toolbar")->position.x, 700);
    // A new label counts as a new share: the dragged position is given up for the corner of the
    // new rectangle, 1920 + 16 = 1936.
    place_toolbar(state, "screen:2:0", {1920, 0, 1920, 1080});
    EXPECT_EQ(fake::window("toolbar")->position.x, 1936);
    EXPECT_EQ(state.toolbar_label->value, std::optional<std::string>("screen:2:0"));
}

TEST_F(Toolbar, CreationFailureIsSilentAndRetried) {
    fake::with_world([](fake::World& w) { w.window_creation_failure = "nope"; });
    place_toolbar(state, "screen:1:0", {0, 0, 1920, 1080});
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"create_window toolbar"});
    // The label is remembered only once there is a window. Kept after a failure, it would make the
    // next call with the same label look like one already dealt with.
    EXPECT_FALSE(state.toolbar_label->value);
    fake::with_world([](fake::World& w) { w.window_creation_failure.reset(); });
    place_toolbar(state, "screen:1:0", {0, 0, 1920, 1080});
    EXPECT_TRUE(fake::window("toolbar"));
}

// The bottom edge is 1016 + 48 = 1064, and y is that less the new height: 1064 − 40 = 1024, or
// 1064 − 75 = 989 for 50 at scale 1.5. The last case cuts the height to the uint32 maximum, and
// the y that follows is cut to INT32_MIN instead of wrapping round.
TEST_F(Toolbar, LayoutKeepsTheBottomLeftCorner) {
    struct Case {
        double width;
        double height;
        double scale;
        uint32_t w;
        uint32_t h;
        int32_t y;
    };
    for (auto c : std::vector<Case>{{120.2, 40, 1.0, 120, 40, 1024},
                                    {0, 0, 1.0, 1, 1, 1063},
                                    {100, 50, 1.5, 150, 75, 989},
                                    {-5, 1e12, 1.0, 1, UINT32_MAX, INT32_MIN}}) {
        fake::reset();
        // The access by name also creates the window, here with a scale of its own.
        fake::with_world([&](fake::World& w) { w.windows["toolbar"].scale = c.scale; });
        (void)shell_set_position("toolbar", {16, 1016});
        (void)shell_set_size("toolbar", {48, 48});
        // Drops the two set-up calls, so the list below holds only what the command did: size
        // first, then position.
        fake::clear_calls();
        auto reply = run_page_command(state, "toolbar", "cmd_toolbar_layout",
                                      {{"width", c.width}, {"height", c.height}});
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply.value->is_null());
        EXPECT_EQ(fake::calls(),
                  (std::vector<std::string>{
                      "set_size toolbar " + std::to_string(c.w) + " " + std::to_string(c.h),
                      "set_position toolbar 16 " + std::to_string(c.y)}));
    }
}

TEST_F(Toolbar, LayoutWithUnreadableGeometryDoesNothing) {
    fake::with_world([](fake::World& w) {
        w.windows["toolbar"] = {};
        // Without the old position the bottom edge cannot be worked out, so the size is left alone
        // too. The page still gets a successful reply.
        w.position_unreadable = true;
    });
    EXPECT_TRUE(
        run_page_command(state, "toolbar", "cmd_toolbar_layout", {{"width", 10}, {"height", 10}}));
    EXPECT_TRUE(fake::calls().empty());
}

TEST_F(Toolbar, DragStartsAMoveOfTheCallingWindow) {
    fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
    // The label passed in is that of the window whose page sent the command, and the drag is
    // started on that window.
    EXPECT_TRUE(run_page_command(state, "toolbar", "cmd_toolbar_drag", nlohmann::json::object()));
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"start_drag toolbar"});
}

}  // namespace
}  // namespace zeb
