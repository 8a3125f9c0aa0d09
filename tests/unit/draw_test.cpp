/*
 * Drives set_draw and the page commands against the fake platform and compares what they leave
 * behind: the stored state, the recorded platform calls, the messages sent and the log. The stored
 * state decides what a later set_draw repeats, so several tests first bring it to a known value
 * and then clear the call record. Commands enter either as parsed JSON through run_page_command or
 * as raw text through run_page_command_text, which adds the depth limit. Refused commands are
 * checked for their error text and for having had no effect.
 */
#include "host/drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/floating_windows.h"
#include "host/json_text.h"
#include "host/page_commands.h"
#include "host_fixture.h"

namespace zeb {
namespace {

struct Draw : test::HostFixture {
    // Clearing the record last keeps the calls made while opening the overlay out of the lists the
    // tests compare. A failed assertion returns from this helper only, so the test itself would
    // run on.
    void with_windows() {
        ASSERT_FALSE(ensure_overlay(state));
        // The toolbar is put straight into the fake world, without host code opening it.
        fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
        fake::clear_calls();
    }
};

// The same text goes to both pages, and it is the full state even though the tests set only the
// first member.
const char* kOnJson =
    R"({"on":true,"tool":"pen","color":"#ff3b30","headAtStart":true,"hlSize":0.05})";

TEST_F(Draw, SetDrawStepsInOrder) {
    with_windows();
    set_draw(state, DrawState{true});
    EXPECT_EQ(state.draw->value, DrawState{true});
    // The whole list is compared, so order counts: the overlay takes the mouse, both pages get the
    // state, the toolbar is raised, and the shortcuts come last. Those follow the sorted action
    // names, arrow, colors, flip and so on to toggle. The number is the modifier set: 0 for a bare
    // key, 3 for the Ctrl+Alt of the toggle.
    EXPECT_EQ(fake::calls(),
              (std::vector<std::string>{
                  "click_through_off overlay",
                  std::string("eval overlay window.zebDraw && window.zebDraw(") + kOnJson + ")",
                  std::string("eval toolbar window.zebState && window.zebState(") + kOnJson + ")",
                  "show_topmost toolbar", "hotkey_register 0 KeyA", "hotkey_register 0 KeyC",
                  "hotkey_register 0 Tab", "hotkey_register 0 KeyH", "hotkey_register 0 KeyP",
                  "hotkey_register 0 KeyR", "hotkey_register 0 Minus", "hotkey_register 0 Equal",
                  "hotkey_register 0 Escape", "hotkey_register 3 KeyD"}));
    EXPECT_EQ(log_lines().front(),
              "set_draw DrawState { on: true, tool: \"pen\", color: \"#ff3b30\", "
              "head_at_start: true, hl_size: 0.05 }");
}

TEST_F(Draw, ShortcutsChangeOnlyWhenOnChanges) {
    with_windows();
    set_draw(state, DrawState{true});
    // Drops the ten registrations made by switching on, so that the hotkey check below sees only
    // the two later calls.
    fake::clear_calls();
    set_draw(state, DrawState{true, "arrow"});
    set_draw(state, DrawState{true, "arrow"});  // same state: everything but the shortcuts again
    EXPECT_TRUE(calls_with("hotkey").empty());
    EXPECT_EQ(calls_with("show_topmost").size(), 2u);
    EXPECT_EQ(calls_with("click_through_off").size(), 2u);
    set_draw(state, DrawState{false});
    // Switching off removes all ten shortcuts and then registers the toggle again, which leaves a
    // key for switching drawing back on.
    EXPECT_EQ(calls_with("hotkey_register"), std::vector<std::string>{"hotkey_register 3 KeyD"});
    EXPECT_EQ(calls_with("hotkey_unregister").size(), 10u);
    EXPECT_EQ(calls_with("show_topmost").size(), 2u);  // not shown when drawing turns off
    EXPECT_TRUE(fake::window("overlay")->click_through);
}

TEST_F(Draw, SetDrawWithOneWindowOrNone) {
    // With no window at all the call still completes and merely has no page to send to.
    set_draw(state, DrawState{true});
    EXPECT_TRUE(calls_with("eval").empty());
    fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
    fake::clear_calls();
    set_draw(state, DrawState{true, "rect"});
    // The calls are matched by prefix, so one eval in total and one for the toolbar together mean
    // that none went to the absent overlay.
    EXPECT_EQ(calls_with("eval").size(), 1u);
    EXPECT_EQ(calls_with("eval toolbar").size(), 1u);
}

TEST_F(Draw, StrokeCommandForwardsOnlyStrokes) {
    using J = nlohmann::json;
    // Only the types p, s, u and e go out. The others, a type that is not a string, a missing type
    // and messages that are not objects are dropped, yet they still get a successful null reply,
    // so the page cannot tell the difference.
    for (const char* msg :
         {R"({"t":"p","id":"a","pts":[[0.1,0.2]]})", R"({"t":"s","b":1,"a":2})", R"({"t":"u"})",
          R"({"t":"e","id":"a"})", R"({"t":"c","x":0.5,"y":0.5})", R"({"t":"clear"})",
          R"({"t":"debug"})", R"({"t":"selftest-done","id":"x"})", R"({"t":5})", R"({"id":"a"})",
          R"([1])", "null", R"("s")"}) {
        auto reply = run_page_command(state, "overlay", "cmd_stroke", {{"msg", J::parse(msg)}});
        ASSERT_TRUE(reply) << msg;
        EXPECT_TRUE(reply.value->is_null());
    }
    // Keys leave in sorted order, because nlohmann objects keep them sorted: b before a arrives as
    // a before b.
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"id":"a","pts":[[0.1,0.2]],"t":"p"})",
                                                R"({"a":2,"b":1,"t":"s"})", R"({"t":"u"})",
                                                R"({"id":"a","t":"e"})"}));
}

TEST_F(Draw, PageArgumentsAreReadWithTheDepthBoundOfIncomingBodies) {
    // The arguments object and the message take two levels; the points the rest.
    auto stroke = [](std::size_t depth) {
        // The points add depth levels to the two around them. With the limit of 512 named in the
        // error, 510 levels of points are accepted and 511 refused.
        return R"({"msg":{"t":"p","id":"d","pts":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    auto accepted =
        run_page_command_text(state, "overlay", "cmd_stroke", stroke(kMaxJsonDepth - 2));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(sent().size(), 1u);
    // Text that is too deep, cut short, empty or not an object at the top gets one and the same
    // error, so a page sees no parser details.
    for (const auto& args :
         {stroke(kMaxJsonDepth - 1), stroke(100000), std::string(100000, '['), std::string("[]"),
          std::string("null"), std::string(""), std::string(R"({"msg":)")}) {
        auto reply = run_page_command_text(state, "overlay", "cmd_stroke", args);
        // Shortened, so that a failure does not print 100000 brackets.
        ASSERT_FALSE(reply) << args.substr(0, 40);
        EXPECT_EQ(reply.error,
                  "invalid args for command `cmd_stroke`: expected a JSON object nested at most "
                  "512 deep");
    }
    // Still the one accepted stroke: the refused texts sent nothing.
    EXPECT_EQ(sent().size(), 1u);
    ASSERT_TRUE(
        run_page_command_text(state, "toolbar", "cmd_set_draw", R"({"state":{"on":true}})"));
    EXPECT_TRUE(state.draw->value.on);
}

TEST_F(Draw, SelftestDoneOnlyWithTheSwitch) {
    // The copy has its own switch but shares the output with the fixture's state, which is why
    // sent() sees what the copy sends.
    HostState flagged = state;
    flagged.selftest = true;
    ASSERT_TRUE(run_page_command(flagged, "overlay", "cmd_stroke",
                                 {{"msg", {{"t", "selftest-done"}, {"id", "x"}}}}));
    // The message is rebuilt with its type alone; the id from the page is not passed on.
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"t":"selftest-done"})"});
}

TEST_F(Draw, SetDrawCommandReadsTheStateWithDefaults) {
    // Starts from a state with no default in it. Members missing from the command must come from
    // the defaults and not from the current state, so {"on":true} gives the pen and not the arrow.
    state.draw->value = DrawState{true, "arrow", "#000000", false, 0.2};
    using J = nlohmann::json;
    struct Case {
        const char* json;
        DrawState expected;
    };
    for (const auto& c :
         std::vector<Case>{{R"({"on":true})", DrawState{true}},
                           {R"({"on":true,"tool":"pen","color":"#34c759","headAtStart":true})",
                            DrawState{true, "pen", "#34c759", true, 0.05}},
                           {R"({"on":false,"extra":1})", DrawState{}},
                           {R"({"hlSize":1})", DrawState{false, "pen", "#ff3b30", true, 1.0}},
                           {R"([true,"arrow"])", DrawState{true, "arrow"}}}) {
        ASSERT_TRUE(
            run_page_command(state, "toolbar", "cmd_set_draw", {{"state", J::parse(c.json)}}))
            << c.json;
        EXPECT_EQ(state.draw->value, c.expected) << c.json;
    }
}

TEST_F(Draw, CommandsRejectMissingOrWronglyTypedArguments) {
    using J = nlohmann::json;
    // With a toolbar present, a state accepted by mistake would leave an eval call behind for the
    // checks at the end.
    fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
    state.draw->value = DrawState{true, "rect"};
    struct Case {
        std::string command;
        J args;
        std::string prefix;
    };
    // Width is read before height, so a missing width is the one reported. Null and numeric
    // strings do not count as numbers, and null arguments behave like an object without the
    // member.
    for (const auto& c : std::vector<Case>{
             {"cmd_set_draw", J::object(), "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_set_draw",
              {{"state", {{"on", "yes"}}}},
              "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_set_draw",
              {{"state", {{"on", nullptr}}}},
              "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_set_draw",
              {{"state", J::parse("[1,2,3,4,5,6]")}},
              "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_set_draw",
              {{"state", "on"}},
              "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_set_draw", nullptr, "invalid args `state` for command `cmd_set_draw`: "},
             {"cmd_stroke", J::object(), "invalid args `msg` for command `cmd_stroke`: "},
             {"cmd_toolbar_layout",
              {{"height", 5}},
              "invalid args `width` for command `cmd_toolbar_layout`: "},
             {"cmd_toolbar_layout",
              {{"width", "5"}, {"height", 5}},
              "invalid args `width` for command `cmd_toolbar_layout`: "},
             {"cmd_toolbar_layout",
              {{"width", 5}},
              "invalid args `height` for command `cmd_toolbar_layout`: "},
             {"cmd_toolbar_layout",
              {{"width", 5}, {"height", nullptr}},
              "invalid args `height` for command `cmd_toolbar_layout`: "},
             {"cmd_nonsense", J::object(), "command cmd_nonsense not found"}}) {
        auto reply = run_page_command(state, "toolbar", c.command, c.args);
        ASSERT_FALSE(reply) << c.command << " " << c.args;
        EXPECT_TRUE(reply.error.starts_with(c.prefix)) << reply.error;
    }
    // Arguments are checked before anything happens: state, platform, output and log are all
    // untouched.
    EXPECT_EQ(state.draw->value, (DrawState{true, "rect"}));
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(Draw, ToolbarCommandsFromNoWebViewAreRejected) {
    for (const char* command : {"cmd_toolbar_drag", "cmd_toolbar_layout"}) {
        // The arguments are valid here, so the error concerns the caller: no window is named
        // ghost. It is worded as a bad window argument, although the page passes none.
        auto reply = run_page_command(state, "ghost", command, {{"width", 1}, {"height", 1}});
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error.starts_with(std::string("invalid args `window` for command `") +
                                            command + "`"))
            << reply.error;
    }
    EXPECT_TRUE(fake::calls().empty());
}

}  // namespace
}  // namespace zeb
