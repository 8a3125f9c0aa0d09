/*
 * Checks which shortcuts are registered, what a press does, and how both behave when threads
 * overlap. register_shortcuts reads the drawing flag and the configured keys, drops the old
 * hotkeys and fills a table from hotkey ID to action; run_shortcut looks a press up there. With
 * drawing off only the toggle is registered, with drawing on the default set has ten. Since
 * actions change the drawing state, which registers again, the last tests hold one thread at a
 * chosen point to fix the order of events.
 */
#include "host/shortcut_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/dispatch.h"
#include "host/drawing.h"
#include "host/json_text.h"
#include "host/shortcut_parse.h"
#include "host_fixture.h"

namespace zeb {
namespace {

struct Shortcuts : test::HostFixture {
    void press(const std::string& shortcut, KeyEvent event = KeyEvent::pressed) {
        // Goes through the table like a real key press. The text must be a valid shortcut, because
        // the parsed result is used without a check.
        run_shortcut(state, *parse_shortcut(shortcut), event);
    }
    // Sorting frees the comparison from the order in which actions are registered.
    std::vector<std::string> sorted_log() {
        auto lines = log_lines();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    DrawState draw() {
        std::lock_guard lock(state.draw->mutex);
        return state.draw->value;
    }
    // Sets the drawing flag alone, then registers.
    void register_while(bool on) {
        {
            // The inner block ends the lock before register_shortcuts runs, which has to read the
            // same flag.
            std::lock_guard lock(state.draw->mutex);
            state.draw->value.on = on;
        }
        register_shortcuts(state);
    }
    std::size_t registered_count() {
        std::lock_guard lock(state.registered->mutex);
        return state.registered->value.size();
    }
};

TEST_F(Shortcuts, ReRegistrationLogsEveryStep) {
    register_while(false);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"shortcut toggle = Ctrl+Alt+KeyD -> ok"});
    {
        // One key for each outcome: a plain change, "Meta" that must become Super, text that
        // cannot be parsed, a hotkey the system refuses, and an action the program does not know.
        // Actions not named here keep their default keys.
        std::lock_guard lock(state.keys->mutex);
        state.keys->value["pen"] = "KeyQ";
        state.keys->value["stop"] = "Meta+KeyX";
        state.keys->value["flip"] = "Ctrl+";
        state.keys->value["arrow"] = "Shift+KeyA";
        state.keys->value["laser"] = "KeyL";
    }
    fake::with_world([](fake::World& w) {
        w.refused_hotkeys.push_back(Hotkey{kModShift, "KeyA"});
    });
    // Empties the log so that the lines below come from the second registration alone.
    std::filesystem::remove(dir / "zeb-overlay.log");
    register_while(true);
    // Twelve lines: nine successes, one refusal, one parse error and the removal of the earlier
    // toggle. A failure does not stop the actions after it.
    EXPECT_EQ(
        sorted_log(),
        (std::vector<std::string>{
            "shortcut arrow = Shift+KeyA -> shortcut already taken", "shortcut colors = KeyC -> ok",
            "shortcut flip = Ctrl+: cannot parse", "shortcut highlight = KeyH -> ok",
            "shortcut laser = KeyL -> ok", "shortcut pen = KeyQ -> ok",
            "shortcut rect = KeyR -> ok", "shortcut sizeDown = Minus -> ok",
            "shortcut sizeUp = Equal -> ok", "shortcut stop = Meta+KeyX -> ok",
            "shortcut toggle = Ctrl+Alt+KeyD -> ok", "shortcut toggle unregistered"}));
    {
        std::lock_guard lock(state.registered->mutex);
        EXPECT_EQ(state.registered->value.size(), 9u);
        // The entry is found under the Super bit although the setting says "Meta".
        auto stop = state.registered->value.find(hotkey_id(Hotkey{kModSuper, "KeyX"}));
        ASSERT_NE(stop, state.registered->value.end());
        EXPECT_EQ(stop->second.action, "stop");
    }
    std::filesystem::remove(dir / "zeb-overlay.log");
    fake::clear_calls();
    register_while(false);
    auto lines = sorted_log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(" unregistered"); }),
              9);
    // Last in sorted order, since "=" sorts before "u".
    EXPECT_EQ(lines.back(), "shortcut toggle unregistered");
    EXPECT_EQ(calls_with("hotkey_unregister").size(), 9u);
    // All nine are released, including the toggle, which is then registered afresh.
    EXPECT_EQ(calls_with("hotkey_register"), std::vector<std::string>{"hotkey_register 3 KeyD"});
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.hotkeys, std::vector<Hotkey>{(Hotkey{kModCtrl | kModAlt, "KeyD"})});
    });
}

TEST_F(Shortcuts, ToggleDrawsAndTheOtherKeysWorkOnlyWhileDrawing) {
    register_while(false);
    press("KeyP");  // not registered while drawing is off
    EXPECT_FALSE(draw().on);
    // Only the press of a key acts; its release is ignored.
    press("Ctrl+Alt+KeyD", KeyEvent::released);
    EXPECT_FALSE(draw().on);
    press("Ctrl+Alt+KeyD");
    EXPECT_TRUE(draw().on);
    press("KeyA");
    EXPECT_EQ(draw().tool, "arrow");
    press("KeyH");
    EXPECT_EQ(draw().tool, "hl");
    press("KeyR");
    EXPECT_EQ(draw().tool, "rect");
    press("KeyP");
    EXPECT_EQ(draw().tool, "pen");
    press("Tab");
    EXPECT_FALSE(draw().head_at_start);
    press("Tab");
    EXPECT_TRUE(draw().head_at_start);
    press("Escape");
    EXPECT_FALSE(draw().on);
    press("KeyA");  // unregistered again
    // Still the pen, because Escape turned drawing off and took KeyA out of the table.
    EXPECT_EQ(draw().tool, "pen");
    press("Ctrl+Alt+KeyD");
    press("Ctrl+Alt+KeyD");
    EXPECT_FALSE(draw().on);
    auto lines = log_lines();
    // Ten presses reached an action. The two made while their key was unregistered and the release
    // leave no line.
    std::vector<std::string> actions;
    for (const auto& l : lines) {
        if (l.starts_with("action ")) actions.push_back(l);
    }
    EXPECT_EQ(actions,
              (std::vector<std::string>{"action toggle", "action arrow", "action highlight",
                                        "action rect", "action pen", "action flip", "action flip",
                                        "action stop", "action toggle", "action toggle"}));
}

TEST_F(Shortcuts, HighlighterSizeClamps) {
    struct Case {
        double start;
        const char* key;
        int presses;
        double expected;
    };
    // One press multiplies or divides by 1.15 and the result is held between 0.015 and 0.25. So
    // 0.24 × 1.15 = 0.276 becomes 0.25, and 0.016 / 1.15 ≈ 0.0139 becomes 0.015.
    for (auto c : std::vector<Case>{{0.25, "Equal", 1, 0.25},
                                    {0.24, "Equal", 1, 0.25},
                                    {0.015, "Minus", 1, 0.015},
                                    {0.016, "Minus", 1, 0.015},
                                    {0.05, "Minus", 3, 0.05 / 1.15 / 1.15 / 1.15},
                                    {0.05, "Equal", 1, 0.05 * 1.15}}) {
        set_draw(state, DrawState{true, "hl", "#ff3b30", true, c.start});
        for (int i = 0; i < c.presses; ++i) press(c.key);
        EXPECT_DOUBLE_EQ(draw().hl_size, c.expected) << c.start << " " << c.key;
        set_draw(state, DrawState{});
    }
    set_draw(state, DrawState{true});
    for (int i = 0; i < 3; ++i) press("Minus");
    // From the default 0.05, three steps down give 0.05 / 1.15³ ≈ 0.03288.
    EXPECT_NEAR(draw().hl_size, 0.0329, 0.00005);
}

TEST_F(Shortcuts, ColorsTogglesThePaletteWithoutApplying) {
    set_draw(state, DrawState{true});
    std::filesystem::remove(dir / "zeb-overlay.log");
    press("KeyC");  // no toolbar: nothing
    EXPECT_TRUE(calls_with("eval").empty());
    // Puts a bare toolbar entry into the World, enough for the script to have a target.
    fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
    press("KeyC");
    // The script tests for the function first, so it does nothing in a page that has not defined
    // it yet.
    EXPECT_EQ(fake::scripts("toolbar"),
              std::vector<std::string>{"window.zebTogglePalette && window.zebTogglePalette()"});
    // Both presses are logged but no set_draw line follows, so opening the palette does not apply
    // the drawing state again.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"action colors", "action colors"}));
}

TEST_F(Shortcuts, UnknownActionsAndPressesAreIgnored) {
    {
        std::lock_guard lock(state.keys->mutex);
        state.keys->value["laser"] = "KeyL";
    }
    set_draw(state, DrawState{true});
    std::filesystem::remove(dir / "zeb-overlay.log");
    press("KeyL");
    press("KeyZ");  // never registered
    // KeyL is registered and reaches its action, which changes nothing; KeyZ has no entry and
    // leaves no trace.
    EXPECT_EQ(log_lines(), std::vector<std::string>{"action laser"});
    EXPECT_EQ(draw(), DrawState{true});
}

TEST_F(Shortcuts, SamePressAppliesTheStateAgain) {
    set_draw(state, DrawState{true});
    std::filesystem::remove(dir / "zeb-overlay.log");
    // The pen is already selected, yet the state goes through set_draw once more, as the second
    // log line shows.
    press("KeyP");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "action pen",
                               "set_draw DrawState { on: true, tool: \"pen\", color: \"#ff3b30\", "
                               "head_at_start: true, hl_size: 0.05 }"}));
}

TEST_F(Shortcuts, ConcurrentReRegistrationsAndPressesStayConsistent) {
    register_while(false);
    std::vector<std::thread> threads;
    // Two threads register again through config messages while a third toggles drawing, so the
    // table and the flag keep changing under each other.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                dispatch_message(state, parse_body(R"({"t":"config","keys":{"pen":"KeyQ"}})"));
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) press("Ctrl+Alt+KeyD");
    });
    for (auto& t : threads) t.join();
    // Read after the join rather than assumed, as the outcome depends on how the threads
    // interleaved.
    bool on = draw().on;
    register_shortcuts(state);
    std::lock_guard lock(state.registered->mutex);
    // The table and the system's hotkeys must agree in size: a leaked or lost hotkey would make
    // them differ.
    EXPECT_EQ(state.registered->value.size(), on ? 10u : 1u);
    fake::with_world([&](fake::World& w) { EXPECT_EQ(w.hotkeys.size(), on ? 10u : 1u); });
}

TEST_F(Shortcuts, RegistrationAfterADrawingChangeMatchesTheCurrentState) {
    // Two changes race: drawing on (paused after the change, before its registration) and
    // drawing off (registered meanwhile). The late registration must see drawing off.
    fake::with_world([](fake::World& w) { w.windows["overlay"] = {}; });
    register_while(false);
    std::promise<void> changed;
    std::promise<void> resume;
    // A shared future, because the hook is stored in a std::function, which must be copyable, and
    // a plain future is not.
    auto resumed = resume.get_future().share();
    std::atomic<bool> first{true};
    fake::with_world([&, resumed](fake::World& w) {
        w.on_eval = [&, resumed](const std::string& label, const std::string&) {
            // Only the first overlay script is held. If the second set_draw on the main thread
            // waited here too, resume would never be set and the test would hang.
            if (label != "overlay" || !first.exchange(false)) return;
            changed.set_value();
            resumed.wait();
        };
    });
    std::thread on([&] { set_draw(state, DrawState{true}); });
    // From here on the first change is made but not yet registered, so the change to off is sure
    // to come second.
    changed.get_future().wait();
    set_draw(state, DrawState{false});
    resume.set_value();
    on.join();
    EXPECT_FALSE(draw().on);
    EXPECT_EQ(registered_count(), 1u);
    fake::with_world([](fake::World& w) {
        EXPECT_EQ(w.hotkeys, std::vector<Hotkey>{(Hotkey{kModCtrl | kModAlt, "KeyD"})});
    });
}

TEST_F(Shortcuts, PressDuringARegistrationInFlightSeesTheNewTable) {
    // Registration never waits for the event loop, so the loop thread may wait for a
    // registration in flight on another thread; its press then finds the new table.
    register_while(false);
    std::promise<void> inside;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    fake::with_world([&, released](fake::World& w) {
        w.on_hotkey_register = [&, released](const Hotkey&) {
            // Holds only the first hotkey, so the remaining nine go through once it is released.
            if (!first.exchange(false)) return;
            inside.set_value();
            released.wait();
        };
    });
    std::thread registration([&] { register_while(true); });
    inside.get_future().wait();
    // Runs on its own thread, because the press blocks until the registration ends. KeyA is a good
    // probe, as only the new table contains it.
    auto press_done = std::async(std::launch::async, [&] { press("KeyA"); });
    EXPECT_EQ(press_done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the press waits for the registration in flight";
    // Must come before the join, or the registration thread would never finish.
    release.set_value();
    registration.join();
    press_done.get();
    // The arrow proves that the lookup used the new table; the old one held only the toggle and
    // would have ignored the key.
    EXPECT_EQ(draw().tool, "arrow");
    EXPECT_EQ(registered_count(), 10u);
}

}  // namespace
}  // namespace zeb
