/*
 * Feeds parsed peer messages to dispatch_message and checks what comes out: scripts run in the
 * overlay or toolbar page, status replies, log lines and platform calls. Drawing messages pass
 * through a bounded queue in the host state until the overlay page has loaded, and afterwards
 * straight into the page; several tests watch that hand-over, one of them with threads. The other
 * messages share a target, change the shortcuts, run the self-test or stop the program. The last
 * tests run the demonstration, which uses the same path, with a sleep function of their own, so no
 * real time passes.
 */
#include "host/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/demo.h"
#include "host/floating_windows.h"
#include "host/json_text.h"
#include "host/page_calls.h"
#include "host_fixture.h"

namespace zeb {
namespace {

struct Dispatch : test::HostFixture {
    void dispatch(const std::string& body) { dispatch_message(state, parse_body(body)); }

    // Copies the queue under its lock, so that callers can compare it without holding the mutex.
    std::vector<std::string> queued() {
        std::lock_guard lock(state.pending->mutex);
        const auto& queue = state.pending->value.queue;
        return {queue.begin(), queue.end()};
    }
};

TEST_F(Dispatch, OverlayMessagesQueueUntilTheFirstLoadThenGoStraightIn) {
    // Messages are passed on without a check of their members: the last one has no id and is still
    // queued. The text is not kept byte for byte, because the JSON library stores object keys
    // sorted, so "t" moves behind "id" and "pts".
    for (const char* body : {R"({"t":"s","id":"a","pts":[[0.1,0.2]]})", R"({"t":"p","id":"a"})",
                             R"({"t":"u"})", R"({"t":"e","id":"a"})", R"({"t":"c","x":0.5})",
                             R"({"t":"clear"})", R"({"t":"debug","ms":10})", R"({"t":"s"})"}) {
        dispatch(body);
    }
    const std::vector<std::string> expected = {R"({"id":"a","pts":[[0.1,0.2]],"t":"s"})",
                                               R"({"id":"a","t":"p"})",
                                               R"({"t":"u"})",
                                               R"({"id":"a","t":"e"})",
                                               R"({"t":"c","x":0.5})",
                                               R"({"t":"clear"})",
                                               R"({"ms":10,"t":"debug"})",
                                               R"({"t":"s"})"};
    EXPECT_EQ(queued(), expected);
    ASSERT_FALSE(ensure_overlay(state));
    // Creating the window is not enough; nothing may be evaluated before its page has loaded.
    EXPECT_TRUE(fake::scripts("overlay").empty());

    // The load delivers the queue in order, one script for each message, and leaves it empty.
    fake::finish_load("overlay");
    std::vector<std::string> scripts;
    for (const auto& text : expected) scripts.push_back("window.zebApply(" + text + ")");
    EXPECT_EQ(fake::scripts("overlay"), scripts);
    EXPECT_TRUE(queued().empty());

    // Ready now: evaluated at once, also while hidden; a later load finds nothing to deliver.
    (void)shell_hide("overlay");
    dispatch(R"({"t":"clear"})");
    fake::finish_load("overlay");
    scripts.push_back(R"(window.zebApply({"t":"clear"}))");
    EXPECT_EQ(fake::scripts("overlay"), scripts);
    EXPECT_TRUE(queued().empty());
}

// Peers keep drawing while no overlay has loaded (a tab share, a target not found): the queue
// keeps the newest messages within its count and its bytes, and delivers them in order.
TEST_F(Dispatch, TheQueueBeforeTheOverlayKeepsTheNewestWithinItsBounds) {
    struct Case {
        int messages;
        std::size_t padding;
        std::size_t kept;  // by count; 0: bounded by bytes
    };
    // The first case runs into the count limit with tiny messages. The second sends 20000 messages
    // of over 1000 bytes each, some 20 MB together, and runs into the byte limit first.
    for (const Case c : {Case{120000, 0, kPendingMaxMessages}, Case{20000, 1000, 0}}) {
        SCOPED_TRACE(c.padding);
        fake::reset();
        // The queue lives in the host state, so each case needs a new one; otherwise the messages
        // of the first would count in the second.
        state = make_host_state(out);
        for (int i = 0; i < c.messages; ++i) {
            push_to_overlay(state, {{"t", "p"}, {"id", std::string(c.padding, 'a')}, {"i", i}});
        }
        auto queue = queued();
        std::size_t bytes = 0;
        for (const auto& text : queue) bytes += text.size();
        EXPECT_LE(bytes, kPendingMaxBytes);
        if (c.kept > 0) {
            EXPECT_EQ(queue.size(), c.kept);
        } else {
            // Bounded by bytes: one more message would have gone over.
            EXPECT_GT(bytes + queue.front().size(), kPendingMaxBytes);
        }
        ASSERT_FALSE(queue.empty());
        // The oldest are dropped, so the survivors are the last ones sent: with 120000 sent and n
        // kept, the first has i = 120000 - n and the others follow without a gap.
        const int first = c.messages - static_cast<int>(queue.size());
        for (std::size_t k = 0; k < queue.size(); ++k) {
            ASSERT_EQ(parse_body(queue[k])["i"], first + static_cast<int>(k));
        }
        ASSERT_FALSE(ensure_overlay(state));
        fake::finish_load("overlay");
        auto scripts = fake::scripts("overlay");
        ASSERT_EQ(scripts.size(), queue.size());
        EXPECT_EQ(scripts.front(), "window.zebApply(" + queue.front() + ")");
        EXPECT_EQ(scripts.back(), "window.zebApply(" + queue.back() + ")");
    }
}

TEST_F(Dispatch, ConcurrentPushesAndTheFirstLoadLoseNothing) {
    // The overlay exists but has not loaded, so the pushes start out going into the queue and can
    // switch to direct evaluation at any moment.
    ASSERT_FALSE(ensure_overlay(state));
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                push_to_overlay(state, {{"t", "p"}, {"k", t}, {"i", i}});
        });
    }
    // The load runs alongside the three pushing threads. A message arriving during the switch must
    // be neither left in the queue nor delivered twice.
    threads.emplace_back([] { fake::finish_load("overlay"); });
    for (auto& t : threads) t.join();
    auto scripts = fake::scripts("overlay");
    ASSERT_EQ(scripts.size(), 3u * kEach);
    // The next number expected from each thread. Order is promised within one thread only;
    // messages of different threads may mix freely.
    std::vector<int> next(3, 0);
    for (const auto& script : scripts) {
        // The opening "window.zebApply(" has 16 characters and the closing bracket one more, so
        // the JSON between them is 17 shorter than the script.
        auto value = parse_body(script.substr(16, script.size() - 17));
        int k = value["k"];
        EXPECT_EQ(value["i"], next[k]++);
    }
}

TEST_F(Dispatch, ReadyOverlayThatIsGoneDropsTheMessage) {
    // Simulates an overlay that has loaded and then vanished: ready is set, but no window exists.
    // The script is attempted once and the message is not put back into the queue.
    state.pending->value.ready = true;
    dispatch(R"({"t":"clear"})");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(calls_with("eval"),
              std::vector<std::string>{R"(eval overlay window.zebApply({"t":"clear"}))"});
}

TEST_F(Dispatch, OtherMessagesAreIgnored) {
    // The type must be a string and match exactly: "S" and " s" are as unknown as a number or
    // null, and a body that is no object is dropped as well.
    for (const char* body : {"null", "[]", R"(["t","s"])", R"("s")", "5", R"({})", R"({"t":5})",
                             R"({"t":null})", R"({"t":["s"]})", R"({"t":"S"})", R"({"t":"hello"})",
                             R"({"t":"bye"})", R"({"t":"status"})", R"({"t":"selftest-done"})",
                             R"({"t":"selftest"})", R"({"t":" s"})"}) {
        dispatch(body);
    }
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(Dispatch, StopExitsAndSendsNothing) {
    dispatch(R"({"t":"stop","reason":"x"})");
    // The reason is not used: the program exits with 0 whatever it says.
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
    EXPECT_TRUE(sent().empty());
}

TEST_F(Dispatch, ShareRequestFromItsObjectOrArrayForm) {
    using J = nlohmann::json;
    struct Case {
        J value;
        ShareRequest expected;
    };
    const ShareRequest none;
    // One member of the wrong type voids the whole request: {"w":1,"label":5} gives the default,
    // not a width of 1. Null counts as absent and unknown keys are skipped. In the array form the
    // places are width, height, surface and label; trailing ones may be left out, but a fifth
    // element voids it.
    const std::vector<Case> cases = {
        {J::parse(R"({"w":1920,"h":1080.5,"surface":"monitor","label":"screen:1:0","x":1})"),
         {1920, 1080.5, "monitor", "screen:1:0"}},
        {J::parse(R"({"surface":null,"label":null})"), none},
        {J::parse(R"({"w":"1920"})"), none},
        {J::parse(R"({"w":1,"label":5})"), none},
        {J::parse(R"([1920,1080,"monitor"])"), {1920, 1080, "monitor", std::nullopt}},
        {J::parse(R"([1,2,null,"window:5"])"), {1, 2, std::nullopt, "window:5"}},
        {J::parse("[]"), none},
        {J::parse("[1,2,3,4,5]"), none},
        {J::parse(R"([1,2,"a","b","c"])"), none},
        {J::parse(R"([1,2,3])"), none},
        {J::parse(R"([true])"), none},
        {J(), none},
        {J(5), none},
        {J("screen:1:0"), none},
        {J(true), none},
    };
    for (const auto& c : cases) EXPECT_EQ(share_request_from_json(c.value), c.expected) << c.value;
}

TEST_F(Dispatch, ShareWithoutUsableMemberStillRunsWithTheDefaultRequest) {
    add_monitor("DISPLAY1", 7, {0, 0, 1920, 1080}, true);
    dispatch(R"({"t":"share","share":"nonsense"})");
    // Each share message advances the generation, even one without a usable request, so the second
    // one below makes it 2.
    EXPECT_EQ(state.share_generation->load(), 1u);
    EXPECT_EQ(sent(), std::vector<std::string>{
                          R"x({"info":"monitor DISPLAY1 (1920×1080)","ok":true,"t":"status"})x"});
    dispatch(R"({"t":"share"})");
    EXPECT_EQ(state.share_generation->load(), 2u);
}

TEST_F(Dispatch, ConfigUpdatesStringKeysReRegistersAndPassesLabels) {
    // Only string values are taken over. The number for toggle and the null for arrow leave those
    // two at their defaults, while pen and laser change.
    dispatch(R"({"t":"config","keys":{"pen":"KeyQ","toggle":5,"arrow":null,"laser":"KeyL"}})");
    {
        // The lock is confined to this block so that the config messages dispatched further down
        // can take the mutex again.
        std::lock_guard lock(state.keys->mutex);
        auto expected = default_key_map();
        expected["pen"] = "KeyQ";
        expected["laser"] = "KeyL";
        EXPECT_EQ(state.keys->value, expected);
    }
    // Not drawing: only the toggle.
    EXPECT_EQ(log_lines(), std::vector<std::string>{"shortcut toggle = Ctrl+Alt+KeyD -> ok"});
    EXPECT_TRUE(calls_with("eval").empty());  // no toolbar yet

    fake::with_world([](fake::World& w) { w.windows["toolbar"] = {}; });
    // Labels that are present are passed on even when null; a config without the member runs no
    // script. So three messages give two scripts. A "keys" value that is no object is ignored.
    dispatch(R"({"t":"config","keys":"nonsense","labels":null})");
    dispatch(R"({"t":"config","labels":{"pen":"Q","b":[1,"é"]}})");
    dispatch(R"({"t":"config"})");
    EXPECT_EQ(
        fake::scripts("toolbar"),
        (std::vector<std::string>{"window.zebKeys && window.zebKeys(null)",
                                  R"(window.zebKeys && window.zebKeys({"b":[1,"é"],"pen":"Q"}))"}));
    // The first config had nothing to unregister and logged one line; the three later ones log two
    // each, which makes 7.
    EXPECT_EQ(log_lines().size(), 1u + 3u * 2u);  // each config unregisters and registers toggle
}

TEST_F(Dispatch, ConfigWhileDrawingRegistersEveryAction) {
    // With drawing on, the drawing shortcuts are registered along with the toggle. Nothing was
    // registered before, so the ten lines below are registrations only.
    state.draw->value.on = true;
    dispatch(R"({"t":"config","keys":{"pen":"KeyQ"}})");
    auto lines = log_lines();
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "shortcut pen = KeyQ -> ok"), lines.end());
}

TEST_F(Dispatch, SelftestOnlyWithTheFlagAndAnOverlay) {
    // Without the flag nothing happens, whether the overlay is missing, as here, or present, as in
    // the next dispatch.
    dispatch(R"({"t":"selftest"})");
    ASSERT_FALSE(ensure_overlay(state));
    dispatch(R"({"t":"selftest"})");
    EXPECT_TRUE(fake::scripts("overlay").empty());

    // The copy differs only in the flag and shares the pointed-to parts with the original, so the
    // overlay made above serves it too.
    HostState flagged = state;
    flagged.selftest = true;
    fake::clear_calls();
    dispatch_message(flagged, parse_body(R"({"t":"selftest"})"));
    // The page was never reported as loaded, yet the script runs: the self-test bypasses the
    // queue.
    EXPECT_EQ(fake::scripts("overlay"), std::vector<std::string>{"window.zebSelfTest()"});
    fake::with_world([](fake::World& w) { w.windows.clear(); });
    dispatch_message(flagged, parse_body(R"({"t":"selftest"})"));
    // Still the one evaluation from before; with the window gone, the self-test is not even
    // attempted.
    EXPECT_EQ(calls_with("eval").size(), 1u);
}

// The messages the overlay page has been given, without the call around each.
std::vector<std::string> applied() {
    std::vector<std::string> messages;
    for (const auto& script : fake::scripts(kOverlayLabel)) {
        const std::string call = "window.zebApply(";
        // Other scripts are skipped. From a match the opening and the final bracket are cut off,
        // leaving the bare JSON.
        if (script.starts_with(call))
            messages.push_back(script.substr(call.size(), script.size() - call.size() - 1));
    }
    return messages;
}

// The page loads during the demonstration's first wait; the sequence plays once it is there.
TEST_F(Dispatch, DemoPlaysItsSequenceThenExits) {
    add_monitor("DISPLAY1", 7, {0, 0, 1920, 1080}, true);
    std::vector<std::string> events;
    // The injected sleep only notes each wait with the number of messages applied so far, which
    // ties the timing to the progress of the drawing.
    run_demo(state, std::nullopt, [&](int ms) {
        events.push_back("sleep " + std::to_string(ms) + " after " +
                         std::to_string(applied().size()));
        // The load comes during the third poll, so the first three waits see nothing applied.
        if (events.size() == 3) fake::finish_load(kOverlayLabel);
    });
    EXPECT_TRUE(queued().empty());
    auto queue = applied();
    // 26 in all: one debug message from the share and one from the demonstration, the first point
    // of the stroke, 20 batches of further points, the end of the stroke, and the start and end of
    // the rectangle.
    ASSERT_EQ(queue.size(), 1u + 1u + 1u + 20u + 1u + 2u);
    EXPECT_EQ(queue[0], R"({"ms":2500,"t":"debug"})");  // from the share
    EXPECT_EQ(queue[1], R"({"ms":6000,"t":"debug"})");
    auto first = parse_body(queue[2]);
    EXPECT_EQ(first["t"], "s");
    EXPECT_EQ(first["id"], "demo1");
    EXPECT_EQ(first["tool"], "pen");
    EXPECT_EQ(first["color"], "#ff3b30");
    EXPECT_EQ(first["w"], 0.008);
    ASSERT_EQ(first["pts"].size(), 1u);
    EXPECT_DOUBLE_EQ(first["pts"][0][0].get<double>(), 0.15);
    // The stroke is a sine wave around the middle of the height: at x = 0.15 it is sin(2.7) * 0.15
    // + 0.5, about 0.564.
    EXPECT_DOUBLE_EQ(first["pts"][0][1].get<double>(), std::sin(18 * 0.15) * 0.15 + 0.5);
    for (int m = 0; m < 20; ++m) {
        auto p = parse_body(queue[3 + m]);
        EXPECT_EQ(p["t"], "p");
        EXPECT_EQ(p["id"], "demo1");
        ASSERT_EQ(p["pts"].size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // The 20 batches of three number the points from 1 to 60, point 0 having gone out with
            // the start. The last has i = 60, so x = 0.7 + 0.15 = 0.85.
            int i = 1 + m * 3 + k;
            double x = i * 0.7 / 60 + 0.15;
            EXPECT_DOUBLE_EQ(p["pts"][k][0].get<double>(), x);
            EXPECT_DOUBLE_EQ(p["pts"][k][1].get<double>(), std::sin(18 * x) * 0.15 + 0.5);
        }
    }
    EXPECT_DOUBLE_EQ(parse_body(queue[22])["pts"][2][0].get<double>(), 0.85);
    EXPECT_EQ(queue[23], R"({"id":"demo1","t":"e"})");
    EXPECT_EQ(
        queue[24],
        R"({"color":"#ffcc00","id":"demo2","pts":[[0.3,0.25],[0.7,0.75]],"t":"s","tool":"rect","w":0.006})");
    EXPECT_EQ(queue[25], R"({"id":"demo2","t":"e"})");

    // At the 600 ms wait both debug messages have been applied. The start of the stroke and the
    // first batch make 4 at the first 25 ms wait, the last batch makes 23, and the final wait sees
    // all 26.
    std::vector<std::string> expected_events = {"sleep 50 after 0", "sleep 50 after 0",
                                                "sleep 50 after 0", "sleep 600 after 2"};
    for (int m = 0; m < 20; ++m)
        expected_events.push_back("sleep 25 after " + std::to_string(4 + m));
    expected_events.push_back("sleep 5500 after 26");
    EXPECT_EQ(events, expected_events);
    EXPECT_EQ(calls_with("exit"), std::vector<std::string>{"exit 0"});
    EXPECT_EQ(fake::calls().back(), "exit 0");
    EXPECT_EQ(sent(), std::vector<std::string>{
                          R"x({"info":"monitor DISPLAY1 (1920×1080)","ok":true,"t":"status"})x"});
}

// A page that never loads holds the demonstration back for a bounded time only; its messages
// are then queued as any others.
TEST_F(Dispatch, DemoWaitsForTheOverlayOnlySoLong) {
    add_monitor("DISPLAY1", 7, {0, 0, 1920, 1080}, true);
    int waited = 0;
    run_demo(state, std::nullopt, [&](int ms) {
        // Adds up only the polling waits, so the pauses between strokes do not count towards the
        // limit.
        if (ms == kDemoLoadPollMs) waited += ms;
    });
    EXPECT_EQ(waited, kDemoLoadWaitMs);
    // The same 26 messages as in a full run: giving up the wait loses none of them.
    EXPECT_EQ(queued().size(), 26u);
    EXPECT_EQ(calls_with("exit"), std::vector<std::string>{"exit 0"});
}

TEST_F(Dispatch, DemoSharesItsLabel) {
    add_monitor("A", 10, {0, 0, 1920, 1080}, true);
    add_monitor("B", 20, {1920, 0, 1920, 1080});
    // The 20 in the label selects the monitor added with that id, so B is shared although A is the
    // primary one.
    run_demo(state, "screen:20:0", [](int) {});
    EXPECT_EQ(sent(), std::vector<std::string>{
                          R"x({"info":"monitor B (1920×1080)","ok":true,"t":"status"})x"});
}

}  // namespace
}  // namespace zeb
