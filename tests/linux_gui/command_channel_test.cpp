// The command channel between page scripts and the host, script evaluation, and what the pages
// may load and where they may go.

#include <gtest/gtest.h>

#include <thread>

#include "linux_gui/gui_test_support.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// Finds the first match in the whole log, so a command recorded before this call counts as well.
// Entries stay in the log from test to test, which is why each test opens windows under labels of
// its own.
std::optional<Recorded> wait_for(const std::string& label, const std::string& command) {
    return wait_for_record(
        [&](const Recorded& r) { return r.label == label && r.command == command; });
}

// "echo" and "fail" are answered without being recorded, so the page sends what came back in a
// second command ("echoed", "failed") and the test reads that one from the log.
TEST(CommandChannel, ResolvesWithTheReplyAndRejectsWithTheError) {
    open_loaded(test_window("channel"));
    // The shell calls return a Failure, which is empty on success; ASSERT_FALSE therefore means
    // the call worked.
    ASSERT_FALSE(shell_eval("channel", R"(
        window.__zebInvoke('echo', {list: [1, 'two', null], nested: {x: 1.5}})
            .then((v) => window.__zebInvoke('echoed', {value: v}));
        window.__zebInvoke('fail', {why: 'no reason'})
            .then(() => window.__zebInvoke('failed', {error: null}),
                  (e) => window.__zebInvoke('failed', {error: String(e.message ?? e)}));
        window.__zebInvoke('no-args').then((v) => window.__zebInvoke('resolved', {value: v}));
    )"));
    auto echoed = wait_for("channel", "echoed");
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->args["value"],
              nlohmann::json::parse(R"({"list":[1,"two",null],"nested":{"x":1.5}})"));
    EXPECT_TRUE(echoed->on_loop_thread);
    auto failed = wait_for("channel", "failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->args["error"], "refused: no reason");
    auto no_args = wait_for("channel", "no-args");
    ASSERT_TRUE(no_args);
    // A call without an argument object reaches the handler as {}, not as null.
    EXPECT_EQ(no_args->args, nlohmann::json::object());
    auto resolved = wait_for("channel", "resolved");
    ASSERT_TRUE(resolved);
    // The handler answers each recorded command with null, and that null must arrive as the value
    // of the promise.
    EXPECT_TRUE(resolved->args["value"].is_null());
}

// 600 wraps around an empty array make 601 nested arrays, inside the two objects of the message,
// which is past the bound of 512. The Promise executor turns a synchronous throw of the call into
// a rejection, so either kind of refusal ends up as text.
TEST(CommandChannel, TheHostRefusesArgumentsNestedWithoutBound) {
    open_loaded(test_window("deep"));
    // Past the host's bound, and within what a page's message carries to the host at all.
    ASSERT_FALSE(shell_eval("deep", R"(
        const stroke = (id, depth) => {
            let pts = [];
            for (let i = 0; i < depth; i++) pts = [pts];
            return new Promise((resolve) => resolve(
                window.__zebInvoke('cmd_stroke', {msg: {t: 'p', id, pts}})))
                .then(() => null, (e) => String(e.message ?? e));
        };
        (async () => {
            const deep = await stroke('deep', 600);
            await window.__zebInvoke('cmd_stroke', {msg: {t: 'p', id: 'flat', pts: [[0.5, 0.5]]}});
            window.__zebInvoke('deep-replied', {deep});
        })();
    )"));
    // The script awaits the flat stroke before it sends this command, so once it is recorded the
    // host has dealt with both strokes.
    auto replied = wait_for("deep", "deep-replied");
    ASSERT_TRUE(replied);
    EXPECT_EQ(replied->args["deep"],
              "invalid args for command `cmd_stroke`: expected a JSON object nested at most 512 "
              "deep");
    // Only the flat stroke reached the extension.
    const std::string flat = R"({"id":"flat","pts":[[0.5,0.5]],"t":"p"})";
    // The host writes a four-byte length, low byte first, and then the text. Here the text has 39
    // bytes, giving 39, 0, 0, 0. Its keys are in alphabetical order although the page sent "t"
    // first, because the JSON library sorts them.
    std::string length{char(flat.size()), 0, 0, 0};
    // The comparison covers all output of the process so far, so another test that makes the host
    // write would break it.
    EXPECT_EQ(host_output(), length + flat);
}

TEST(CommandChannel, EachCommandKnowsItsWindow) {
    open_loaded(test_window("left"));
    open_loaded(test_window("right"));
    ASSERT_FALSE(shell_eval("left", "window.__zebInvoke('who', {page: 'left'})"));
    ASSERT_FALSE(shell_eval("right", "window.__zebInvoke('who', {page: 'right'})"));
    // The page names itself in the arguments while the label comes from the shell; a mix-up of the
    // two windows would make them differ.
    for (std::string label : {"left", "right"}) {
        auto who = wait_for(label, "who");
        ASSERT_TRUE(who);
        EXPECT_EQ(who->args["page"], label);
    }
}

// The first script creates the array and each one appends its number. The last sends the whole
// array, so a lost, repeated or overtaken script shows up as a difference from 0, 1, ... 299.
TEST(CommandChannel, ScriptsRunInCallOrderFromEveryThread) {
    open_loaded(test_window("order"));
    constexpr int kCount = 300;
    std::thread writer([] {
        for (int i = 0; i < kCount; ++i) {
            (void)shell_eval(
                "order", "(window.__seq = window.__seq || []).push(" + std::to_string(i) + ");");
        }
        (void)shell_eval("order", "window.__zebInvoke('sequence', {seq: window.__seq})");
    });
    writer.join();
    auto sequence = wait_for("order", "sequence");
    ASSERT_TRUE(sequence);
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i) expected[i] = i;
    EXPECT_EQ(sequence->args["seq"].get<std::vector<int>>(), expected);
}

// csp.html is served with "script-src 'self'" alone: page.js may run and report "loaded", while
// the inline script must not.
TEST(CommandChannel, ThePolicyHeaderOfThePageIsEnforced) {
    auto loaded = open_loaded(test_window("csp", "csp.html"));
    EXPECT_EQ(loaded.args["href"], "zeb://app/csp.html");
    // The inline script stands before the external one, so it would have reported first.
    for (const auto& r : recorded()) {
        EXPECT_FALSE(r.label == "csp" && r.command == "inline");
    }
}

TEST(CommandChannel, PagesStayInsideTheEmbeddedSet) {
    open_loaded(test_window("stay"));
    // Leaving the page would destroy its script context and the timer with it. The 700 ms give the
    // navigation time to happen, so a "still-here" that arrives shows the page survived.
    ASSERT_FALSE(shell_eval("stay", R"(
        location.href = 'https://example.com/';
        setTimeout(() => window.__zebInvoke('still-here', {href: location.href}), 700);
    )"));
    auto still = wait_for("stay", "still-here");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->args["href"], "zeb://app/page.html");

    // The page's policy has no connect-src, so default-src 'self' decides about fetch and the
    // request to another origin is rejected.
    ASSERT_FALSE(shell_eval("stay", R"(
        fetch('https://example.com/').then(() => window.__zebInvoke('fetched', {ok: true}),
                                           () => window.__zebInvoke('fetched', {ok: false}));
    )"));
    auto fetched = wait_for("stay", "fetched");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->args["ok"], false);
}

// No page script runs here to send "loaded", so open_loaded would throw at its deadline. The test
// creates the window directly and waits for the on_page_loaded callback instead.
TEST(CommandChannel, AnUnknownPageFailsToLoadButStillNotifies) {
    auto options = test_window("missing", "missing.html");
    ASSERT_FALSE(shell_create_window(options));
    EXPECT_TRUE(wait_for("missing", "page-loaded"));
}

}  // namespace
}  // namespace zeb::gui_test
