/*
 * Starts the host against a fake platform, with two pipes in place of the browser's ends, and
 * checks what start-up, the menu and the hooks leave behind. A test calls start(), which hands the
 * read end of `input` to the reader thread, acts on the host, then calls finish() to collect the
 * frames written to `output`. Platform calls and log lines are compared as recorded text. The
 * order at the end matters: the input closes first so that the reader stops, the queue drains
 * next, and only then does the output close.
 */
#include "host/host_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/drawing.h"
#include "host/json_text.h"
#include "host/share.h"
#include "host/shortcut_parse.h"
#include "host/tray_status.h"
#include "host_fixture.h"

namespace zeb {
namespace {

using test::frame;
using test::Pipe;

// The frame is compared as text, so the keys stand in the sorted order in which the writer puts
// them, and the version comes from the build's define.
const std::string kHello =
    std::string(R"({"t":"hello","version":")") + ZEB_EXPECTED_VERSION + "\"}";

struct HostStart : test::HostFixture {
    Pipe input;
    Pipe output;
    std::thread thread;
    HostState host;  // writes to `output`

    void SetUp() override {
        HostFixture::SetUp();
        host = make_host_state(output.write);
    }

    HostIo io() {
        return HostIo{input.read, [](int) {}};
    }

    // An empty Failure means success, which is why the tests assert that start() is false. The
    // reader's thread comes back through `thread`, and it stays unjoinable when start-up fails
    // before reaching it.
    Failure start(const std::optional<DemoRequest>& demo = std::nullopt) {
        return host_start_with(host, demo, io(), thread);
    }

    // Closing the input gives the reader its end of file; without that the join would wait
    // forever. The joinable check covers tests that have already joined, through finish() or by
    // themselves, and those that started no thread.
    void TearDown() override {
        input.close_write();
        if (thread.joinable()) thread.join();
        host.share_generation->fetch_add(1);
        join_followers(host);
        (void)out_drain(*host.out, std::chrono::seconds(5));
        HostFixture::TearDown();
    }

    // Starts in host mode and waits for the reader's hello.
    void start_and_greet() {
        ASSERT_FALSE(start());
        // Taking the hello off the pipe has two uses: finish() later returns only the frames a
        // test caused, and the reader thread is known to be running before the recorded calls are
        // cleared.
        EXPECT_EQ(test::read_frame(output.read), kHello);
    }

    // Ends the input and waits for the reader.
    std::vector<std::string> finish() {
        // The queue has to be empty before the write end closes, or frames still waiting would be
        // lost. Closing it is also what lets read_all_frames come to an end instead of waiting for
        // more.
        input.close_write();
        if (thread.joinable()) thread.join();
        EXPECT_TRUE(out_drain(*host.out, std::chrono::seconds(5)));
        output.close_write();
        return test::read_all_frames(output.read);
    }
};

TEST_F(HostStart, BuildsTrayRegistersToggleAndStartsTheReader) {
    ASSERT_FALSE(start());
    std::optional<fake::Tray> tray;
    // The record is copied out inside with_world, so the checks below work on a snapshot while the
    // reader thread may still be running.
    fake::with_world([&](fake::World& w) { tray = w.tray; });
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->options.id, "zeb-tray");
    EXPECT_EQ(tray->tooltip, "Quorvel Overlay");
    // A fatal check, because the loop below indexes the tray's items by the expected count.
    ASSERT_EQ(tray->options.items.size(), 3u);
    const std::vector<std::tuple<std::string, std::string, bool>> items = {
        {"status", "Čekám na sdílení obrazovky", false},
        {"stop-draw", "Přestat kreslit (Esc)", true},
        {"quit", "Ukončit Quorvel Overlay", true}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(tray->options.items[i].id, std::get<0>(items[i]));
        EXPECT_EQ(tray->options.items[i].text, std::get<1>(items[i]));
        EXPECT_EQ(tray->options.items[i].enabled, std::get<2>(items[i]));
    }
    EXPECT_EQ(log_lines(), std::vector<std::string>{"shortcut toggle = Ctrl+Alt+KeyD -> ok"});
    // Start-up makes the tray and the shortcut but no overlay window yet.
    EXPECT_FALSE(fake::window("overlay"));

    auto frames = finish();
    EXPECT_EQ(frames, std::vector<std::string>{kHello});
    // Read after finish() has joined the reader, so the exit that follows the end of input is sure
    // to be recorded, and it comes last.
    EXPECT_EQ(fake::calls(), (std::vector<std::string>{"tray_create zeb-tray",
                                                       "hotkey_register 3 KeyD", "exit 0"}));
}

TEST_F(HostStart, FlagsCountByPresenceAlone) {
    struct Case {
        std::map<std::string, std::string> env;
        bool capturable;
        bool selftest;
    };
    // An empty value and "0" both switch a flag on, since only the presence of the name counts.
    // The last case shows that the name is matched with its case: zeb_capturable sets nothing.
    for (const auto& c :
         std::vector<Case>{{{}, false, false},
                           {{{"ZEB_CAPTURABLE", ""}}, true, false},
                           {{{"ZEB_SELFTEST", "0"}}, false, true},
                           {{{"ZEB_CAPTURABLE", "0"}, {"ZEB_SELFTEST", ""}}, true, true},
                           {{{"zeb_capturable", "1"}}, false, false}}) {
        // The whole environment is replaced each time, so a variable from one case can't leak into
        // the next.
        fake::with_world([&](fake::World& w) { w.env = c.env; });
        auto s = make_host_state(nullptr);
        EXPECT_EQ(s.capturable, c.capturable);
        EXPECT_EQ(s.selftest, c.selftest);
    }
}

// The tray comes first in start-up, and its failure text is returned unchanged. No thread, no
// registered shortcut and no log line may exist afterwards, so there is nothing to undo.
TEST_F(HostStart, TrayFailureStopsStartUp) {
    fake::with_world([](fake::World& w) { w.tray_failure = "no tray here"; });
    EXPECT_EQ(start(), Failure("no tray here"));
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(host.registered->value.empty());
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"tray_create zeb-tray"});
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(HostStart, DemoReadsNothingAndSendsNoHello) {
    add_monitor("DISPLAY1", 1, {0, 0, 1920, 1080}, true);
    ASSERT_FALSE(start(DemoRequest{}));
    // The input is still open here, so this join returns only because the demo's thread ends
    // without waiting for it. finish() then finds the thread no longer joinable and skips its own
    // join.
    thread.join();
    EXPECT_EQ(fake::calls().back(), "exit 0");
    auto frames = finish();
    EXPECT_EQ(frames, std::vector<std::string>{
                          R"x({"info":"monitor DISPLAY1 (1920×1080)","ok":true,"t":"status"})x"});
}

TEST_F(HostStart, SetStatusUpdatesItemTooltipAndExtension) {
    start_and_greet();
    fake::clear_calls();
    // With true the menu item and the tooltip put "Kreslí na: " before the text; with false they
    // show the text alone. The frame carries the bare text in both cases and tells them apart by
    // "ok".
    set_status(host, true, "okno 12345 (1280×720)");
    set_status(host, false, "nenalezen žádný monitor");
    EXPECT_EQ(fake::calls(),
              (std::vector<std::string>{
                  "tray_item zeb-tray status Kreslí na: okno 12345 (1280×720)",
                  "tray_tooltip zeb-tray Quorvel Overlay – Kreslí na: okno 12345 (1280×720)",
                  "tray_item zeb-tray status nenalezen žádný monitor",
                  "tray_tooltip zeb-tray Quorvel Overlay – nenalezen žádný monitor"}));
    auto frames = finish();
    EXPECT_EQ(frames, (std::vector<std::string>{
                          R"x({"info":"okno 12345 (1280×720)","ok":true,"t":"status"})x",
                          R"({"info":"nenalezen žádný monitor","ok":false,"t":"status"})"}));
}

TEST_F(HostStart, SetStatusWithoutTrayStillSends) {
    // Uses the base fixture's `state`, for which no start-up has run, so there is no tray to
    // update, yet the frame must still go out.
    set_status(state, false, "x");
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"info":"x","ok":false,"t":"status"})"});
}

TEST_F(HostStart, QuitSaysByeThenExits) {
    start_and_greet();
    fake::clear_calls();
    fake::choose_menu("quit");
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
    // A status item and an unknown id have no action, so the list of calls stays at the single
    // exit.
    fake::choose_menu("status");
    fake::choose_menu("nonsense");
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"exit 0"});
    auto frames = finish();
    EXPECT_EQ(frames, std::vector<std::string>{R"({"reason":"user","t":"bye"})"});
}

TEST_F(HostStart, StopDrawTurnsDrawingOffKeepingTheRest) {
    ASSERT_FALSE(start());
    DrawState drawing{true, "arrow", "#00ff00", false, 0.1};
    set_draw(host, drawing);
    fake::choose_menu("stop-draw");
    drawing.on = false;
    // Compares the whole record, so a change to the tool, colour, head position or size would fail
    // here too.
    EXPECT_EQ(host.draw->value, drawing);
    fake::choose_menu("stop-draw");  // applied also when already off
    auto lines = log_lines();
    // Counts only lines with "on: false": the set_draw above logged "on: true", and each of the
    // two menu choices adds one, which makes 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "set_draw DrawState { on: false, tool: \"arrow\", color: \"#00ff00\", "
                         "head_at_start: false, hl_size: 0.1 }"),
              2);
    finish();
}

TEST_F(HostStart, ATrayNobodyCanSeeIsLogged) {
    ASSERT_FALSE(start());
    fake::hide_tray("no StatusNotifier watcher on the session bus and no XEmbed system tray");
    EXPECT_EQ(log_lines().back(),
              "the tray icon cannot be shown: no StatusNotifier watcher on the session bus and no "
              "XEmbed system tray");
    finish();
}

TEST_F(HostStart, TheHooksShareOneStateRecord) {
    // The hooks are made before start-up on purpose. They must see the shortcut registered later
    // and the same drawing state, which would fail if they kept their own copies from this moment.
    auto hooks = host_hooks(host, io());
    hooks.on_shortcut(*parse_shortcut("Ctrl+Alt+KeyD"), KeyEvent::pressed);  // not registered yet
    EXPECT_FALSE(host.draw->value.on);
    ASSERT_FALSE(start());
    hooks.on_shortcut(*parse_shortcut("Ctrl+Alt+KeyD"), KeyEvent::pressed);
    EXPECT_TRUE(host.draw->value.on);
    // A page command may name just the field it changes; its effect shows in the same record that
    // the shortcut switched on.
    EXPECT_TRUE(hooks.page_commands("overlay", "cmd_set_draw", R"({"state":{"on":false}})"));
    EXPECT_FALSE(host.draw->value.on);
    finish();
}

}  // namespace
}  // namespace zeb
