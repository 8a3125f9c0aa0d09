/*
 * Checks what the overlay and toolbar pages are sent when they load again after their process
 * ended. The fixture brings both pages to a loaded state, gives them a drawing state and labels,
 * and then clears the recorded calls. Each test loses a page through the fake platform, finishes
 * its load and compares the exact eval calls, order included.
 */
#include "host/page_recovery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/dispatch.h"
#include "host/drawing.h"
#include "host/floating_windows.h"
#include "host/json_text.h"
#include "host/page_calls.h"
#include "host/toolbar.h"
#include "host_fixture.h"

namespace zeb {
namespace {

struct PageRecoveryTest : test::HostFixture {
    void SetUp() override {
        HostFixture::SetUp();
        ASSERT_EQ(ensure_overlay(state), std::nullopt);
        place_toolbar(state, "screen:1:0", {0, 0, 1920, 1080});
        fake::finish_load("overlay");
        fake::finish_load("toolbar");
        DrawState drawing;
        drawing.on = true;
        drawing.tool = "hl";
        set_draw(state, drawing);
        dispatch_message(state, parse_body(R"({"t":"config","labels":{"stop":"Q"}})"));
        fake::clear_calls();
    }
};

// The fixture sets only on and tool; the other three fields must reach the pages although no test
// sets them.
constexpr const char* kDrawing =
    R"({"on":true,"tool":"hl","color":"#ff3b30","headAtStart":true,"hlSize":0.05})";

TEST_F(PageRecoveryTest, AnOverlayThatLostItsPageQueuesUntilBackThenGetsItsStateFirst) {
    fake::lose_page("overlay");
    EXPECT_EQ(log_lines().back(), "page overlay: its process ended, loading it again");
    push_to_overlay(state, {{"t", "s"}, {"id", "a"}});
    push_to_overlay(state, {{"t", "e"}, {"id", "a"}});
    EXPECT_TRUE(calls_with("eval overlay").empty()) << "nothing goes to a page that is not there";
    fake::finish_load("overlay");
    // The drawing state goes out before the queued messages, and these keep the order in which
    // they were pushed.
    EXPECT_EQ(calls_with("eval overlay"),
              (std::vector<std::string>{
                  std::string("eval overlay window.zebDraw && window.zebDraw(") + kDrawing + ")",
                  R"(eval overlay window.zebApply({"id":"a","t":"s"}))",
                  R"(eval overlay window.zebApply({"id":"a","t":"e"}))"}));
    // This load follows no loss, so it sends neither the state nor the messages already delivered.
    // The push after it goes out at once, which shows that nothing is being held back any more.
    fake::clear_calls();
    fake::finish_load("overlay");
    EXPECT_TRUE(calls_with("eval overlay").empty()) << "an ordinary reload restores nothing";
    push_to_overlay(state, {{"t", "clear"}});
    EXPECT_EQ(calls_with("eval overlay"),
              std::vector<std::string>{R"(eval overlay window.zebApply({"t":"clear"}))"});
}

// Every load, lost or not: labels sent before the page was there reach it too.
TEST_F(PageRecoveryTest, AToolbarGetsItsStateAndTheLastLabelsOnEveryLoad) {
    const std::vector<std::string> restored{
        std::string("eval toolbar window.zebState && window.zebState(") + kDrawing + ")",
        R"(eval toolbar window.zebKeys && window.zebKeys({"stop":"Q"}))"};
    fake::lose_page("toolbar");
    fake::finish_load("toolbar");
    EXPECT_EQ(calls_with("eval toolbar"), restored);
    fake::clear_calls();
    // No lose_page comes before this load: unlike the overlay, the toolbar gets its state and
    // labels again even so.
    fake::finish_load("toolbar");
    EXPECT_EQ(calls_with("eval toolbar"), restored);
    EXPECT_TRUE(calls_with("eval overlay").empty()) << "the overlay's page was never lost";
}

}  // namespace
}  // namespace zeb
