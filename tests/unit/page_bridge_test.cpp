// The bridge between the pages and the command handler on the host's side, the same on every web
// engine (tests/pages has the page's side), and the shells' answer for the window a command
// comes from.

#include "platform/common/page_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/shell_state.h"

namespace zeb {
namespace {

using nlohmann::json;

struct Call {
    std::string label;
    std::string command;
    std::string args;
};

// A handler that records its calls and answers as told.
CommandHandler recording(std::vector<Call>& calls, CommandReply answer) {
    return [&calls, answer](const std::string& label, const std::string& command,
                            const std::string& args) {
        calls.push_back({label, command, args});
        return answer;
    };
}

// The page commands of a window through the shells' answer, with a handler of the test's own.
class PageBridge : public testing::Test {
  protected:
    void TearDown() override { shell_state().command_handler = nullptr; }

    std::optional<std::string> send(const std::string& label, const std::string& message,
                                    CommandReply answer) {
        shell_state().command_handler = recording(calls, std::move(answer));
        return bridge::answer_message(message, page_command_answer(label));
    }

    std::vector<Call> calls;
};

TEST_F(PageBridge, ACallReachesTheHandlerWithItsWindowAndItsValueGoesBackWithTheId) {
    auto reply =
        send("toolbar",
             R"({"id":7,"command":"cmd_toolbar_layout","args":"{\"width\":120.5,\"height\":40}"})",
             CommandReply::ok(json{{"x", "ž"}}));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].label, "toolbar");
    EXPECT_EQ(calls[0].command, "cmd_toolbar_layout");
    EXPECT_EQ(calls[0].args, R"({"width":120.5,"height":40})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, R"({"id":7,"ok":true,"value":{"x":"ž"}})");
}

TEST_F(PageBridge, ANullValueAndAnErrorAreAnsweredEachInTheirForm) {
    EXPECT_EQ(send("overlay", R"({"id":1,"command":"cmd_stroke","args":"{\"msg\":1}"})",
                   CommandReply::ok(nullptr)),
              R"({"id":1,"ok":true,"value":null})");
    EXPECT_EQ(send("overlay", R"({"id":2,"command":"cmd_set_draw","args":"{}"})",
                   CommandReply::fail("invalid args `state`")),
              R"({"error":"invalid args `state`","id":2,"ok":false})");
}

TEST_F(PageBridge, MissingArgumentsAreAnEmptyRecord) {
    send("toolbar", R"({"id":3,"command":"cmd_toolbar_drag"})", CommandReply::ok(nullptr));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].args, "{}");
}

TEST_F(PageBridge, ArgumentsThatAreNotJsonTextAreRefused) {
    EXPECT_EQ(send("overlay", R"({"id":5,"command":"cmd_stroke","args":{"msg":1}})",
                   CommandReply::ok(nullptr)),
              R"({"error":"the arguments must be JSON text","id":5,"ok":false})");
    EXPECT_TRUE(calls.empty());
}

TEST_F(PageBridge, ACallWithoutANameIsRefusedWithoutReachingTheHandler) {
    for (const char* message : {R"({"id":4})", R"({"id":4,"command":12})"}) {
        EXPECT_EQ(send("overlay", message, CommandReply::ok(nullptr)),
                  R"({"error":"a command needs a name","id":4,"ok":false})")
            << message;
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(PageBridge, MessagesWithoutAnIdGetNoReplyAndRunNothing) {
    for (const char* message :
         {"", "not json", "[1,2]", R"("text")", R"({"command":"cmd_stroke"})",
          R"({"id":"7","command":"cmd_stroke"})", R"({"id":1.5,"command":"cmd_stroke"})"}) {
        EXPECT_EQ(send("overlay", message, CommandReply::ok(nullptr)), std::nullopt) << message;
    }
    EXPECT_TRUE(calls.empty());
}

// A window's answer asks for the handler each time a command comes, so a page made before the
// handler was set reaches it once it is.
TEST_F(PageBridge, WithoutAHandlerThePageIsToldSoUntilOneIsSet) {
    auto answer = page_command_answer("status");
    const std::string message = R"({"id":9,"command":"cmd_status"})";
    EXPECT_EQ(bridge::answer_message(message, answer),
              R"({"error":"no command handler","id":9,"ok":false})");
    shell_state().command_handler = recording(calls, CommandReply::ok("done"));
    EXPECT_EQ(bridge::answer_message(message, answer), R"({"id":9,"ok":true,"value":"done"})");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].label, "status");
}

TEST(PageBridgeScript, TheEnginesWayOutIsTheScriptsOwn) {
    std::string script = bridge::bridge_script("window.testEngine");
    EXPECT_NE(script.find("const engine = window.testEngine;"), std::string::npos) << script;
    EXPECT_EQ(script.find("ENGINE"), std::string::npos) << script;
    EXPECT_NE(script.find("window.__zebInvoke = "), std::string::npos) << script;
}

}  // namespace
}  // namespace zeb
