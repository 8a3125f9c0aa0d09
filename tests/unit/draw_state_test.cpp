/*
 * Checks the JSON form of the drawing state in both directions, its log text and the default
 * shortcuts. Written text is compared exactly, while reading mostly goes through read_ok, which
 * parses, reports a failed read and hands back a plain DrawState. The defaults are spelled out by
 * hand here, and page_constant pulls the script's own copy out of the embedded page, so a change
 * on one side alone fails.
 */
#include "host/draw_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>

#include "main/embedded_pages.h"

namespace zeb {
namespace {

using json = nlohmann::json;

// The object literal frozen under the name in the drawing module as the program embeds it, read
// as JSON: its bare member names quoted, a trailing comma dropped.
json page_constant(const std::string& name) {
    // Takes the text up to the first closing brace, so the constant must stay flat: a nested
    // object, or a brace inside a string, would end the literal early.
    const std::string_view page =
        std::ranges::find(ui_pages().pages, "/draw.js", &EmbeddedPage::path)->body;
    const std::string opening = "const " + name + " = Object.freeze(";
    const auto start = page.find(opening);
    EXPECT_NE(start, std::string_view::npos) << name;
    // Null equals neither expected object, so the caller's comparison fails as well, rather than
    // cutting text from a meaningless position.
    if (start == std::string_view::npos) return nullptr;
    const auto from = start + opening.size();
    std::string literal(page.substr(from, page.find('}', from) + 1 - from));
    // Turns {a: 1, b: 2,} into {"a": 1, "b": 2,}; the next replacement drops the comma before the
    // brace, which JSON does not allow.
    literal = std::regex_replace(literal, std::regex(R"(([{,]\s*)([A-Za-z]\w*)\s*:)"), "$1\"$2\":");
    literal = std::regex_replace(literal, std::regex(R"(,\s*\})"), "}");
    return json::parse(literal);
}

DrawState read_ok(const std::string& text) {
    auto result = read_draw_state(json::parse(text));
    EXPECT_TRUE(result) << text << ": " << result.error;
    // A failed read is already reported above; the default state lets the test run on without
    // touching an empty value.
    return result.value.value_or(DrawState{});
}

TEST(DrawStateJson, DefaultStateInMemberOrder) {
    // A plain nlohmann object would print its keys sorted, color first, so the exact text pins the
    // writer's own order.
    EXPECT_EQ(draw_state_json(DrawState{}),
              R"({"on":false,"tool":"pen","color":"#ff3b30","headAtStart":true,"hlSize":0.05})");
}

TEST(DrawStateDefaults, ThePagesStartFromTheHostsStateAndHighlighterSize) {
    // Compared as parsed values, so spacing and member order in the script do not matter.
    EXPECT_EQ(page_constant("DRAW_DEFAULTS"), json::parse(draw_state_json(DrawState{})));
    EXPECT_EQ(page_constant("HL_SIZE"), (json{{"min", kHighlighterSize.min},
                                              {"max", kHighlighterSize.max},
                                              {"step", kHighlighterSize.step}}));
}

TEST(DrawStateJson, ReadsBackWhatItWrites) {
    // Every member differs from its default, so one lost on the way would come back as the default
    // and show. The long fraction catches rounding.
    DrawState state{true, "arrow", "#34c759", false, 0.1234567890123};
    EXPECT_EQ(read_ok(draw_state_json(state)), state);
}

TEST(DrawStateJson, BytesThatAreNotUtf8AreReplacedNotThrown) {
    DrawState state;
    // The byte 0xFF cannot occur in UTF-8, and nlohmann's dump throws on it by default; the
    // expected bytes EF BF BD are U+FFFD.
    state.tool = "pen\xff";
    EXPECT_EQ(
        draw_state_json(state),
        "{\"on\":false,\"tool\":\"pen\xEF\xBF\xBD\",\"color\":\"#ff3b30\",\"headAtStart\":true,"
        "\"hlSize\":0.05}");
}

TEST(DrawStateRead, MissingMembersTakeTheDefaults) {
    DrawState on_only = read_ok(R"({"on":true})");
    EXPECT_EQ(on_only, (DrawState{true, "pen", "#ff3b30", true, 0.05}));

    DrawState no_size = read_ok(R"({"on":true,"tool":"pen","color":"#34c759","headAtStart":true})");
    EXPECT_EQ(no_size, (DrawState{true, "pen", "#34c759", true, 0.05}));
}

TEST(DrawStateRead, UnknownMembersAreIgnoredAndIntegersAccepted) {
    EXPECT_EQ(read_ok(R"({"on":false,"extra":1})"), DrawState{});
    EXPECT_EQ(read_ok(R"({"hlSize":1})").hl_size, 1.0);
    // No range is applied on reading: -2 comes back as it is.
    EXPECT_EQ(read_ok(R"({"hlSize":-2})").hl_size, -2.0);
}

TEST(DrawStateRead, WrongTypesAreErrors) {
    // A null member is an error, unlike a missing one. The last three texts are neither an object
    // nor an array.
    for (const char* text : {
             R"({"on":"yes"})",
             R"({"on":null})",
             R"({"on":1})",
             R"({"tool":5})",
             R"({"color":null})",
             R"({"headAtStart":"true"})",
             R"({"hlSize":"0.1"})",
             R"({"hlSize":null})",
             R"("pen")",
             R"(7)",
             R"(null)",
         }) {
        auto result = read_draw_state(json::parse(text));
        EXPECT_FALSE(result) << text;
        EXPECT_FALSE(result.error.empty()) << text;
    }
}

TEST(DrawStateRead, ArrayFormInMemberOrder) {
    EXPECT_EQ(read_ok(R"([true,"arrow"])"), (DrawState{true, "arrow", "#ff3b30", true, 0.05}));
    EXPECT_EQ(read_ok(R"([])"), DrawState{});
    EXPECT_EQ(read_ok(R"([true,"hl","#000",false,0.2])"),
              (DrawState{true, "hl", "#000", false, 0.2}));
    // A sixth element is refused, although an unknown object member is ignored.
    EXPECT_FALSE(read_draw_state(json::parse(R"([true,"hl","#000",false,0.2,1])")));
    EXPECT_FALSE(read_draw_state(json::parse(R"(["on"])")));
}

TEST(DrawStateLog, RendersFieldsWithShortestNumbers) {
    struct Case {
        DrawState state;
        std::string text;
    };
    for (
        const auto& [state, text] : {
            Case{
                {true, "pen", "#ff3b30", true, 0.05},
                R"(DrawState { on: true, tool: "pen", color: "#ff3b30", head_at_start: true, hl_size: 0.05 })"},
            Case{
                {false, "hl", "red", false, 1},
                R"(DrawState { on: false, tool: "hl", color: "red", head_at_start: false, hl_size: 1.0 })"},
            Case{
                {false, "a\"b\\c", "x\ny", true, 0.1 + 0.2},
                R"(DrawState { on: false, tool: "a\"b\\c", color: "x\ny", head_at_start: true, hl_size: 0.30000000000000004 })"},
            Case{
                {true, "\x1b\x7f\b", "red", true, 0.05},
                R"(DrawState { on: true, tool: "\u{1b}\u{7f}\u{8}", color: "red", head_at_start: true, hl_size: 0.05 })"},
            Case{
                {true, "", "", true, -3},
                R"(DrawState { on: true, tool: "", color: "", head_at_start: true, hl_size: -3.0 })"},
            Case{
                {true, "hl", "red", true, 0.0001},
                R"(DrawState { on: true, tool: "hl", color: "red", head_at_start: true, hl_size: 0.0001 })"},
            Case{
                {true, "hl", "red", true, 100000},
                R"(DrawState { on: true, tool: "hl", color: "red", head_at_start: true, hl_size: 100000.0 })"},
            Case{
                {true, "hl", "red", true, -2.5e-7},
                R"(DrawState { on: true, tool: "hl", color: "red", head_at_start: true, hl_size: -0.00000025 })"},
            Case{
                {true, "hl", "red", true, 1e21},
                R"(DrawState { on: true, tool: "hl", color: "red", head_at_start: true, hl_size: 1000000000000000000000.0 })"},
        }) {
        EXPECT_EQ(draw_state_log_text(state), text);
    }
}

TEST(KeyMapDefaults, TheTenActions) {
    KeyMap expected = {
        {"toggle", "Ctrl+Alt+KeyD"}, {"pen", "KeyP"},    {"arrow", "KeyA"}, {"rect", "KeyR"},
        {"highlight", "KeyH"},       {"colors", "KeyC"}, {"flip", "Tab"},   {"sizeUp", "Equal"},
        {"sizeDown", "Minus"},       {"stop", "Escape"},
    };
    EXPECT_EQ(default_key_map(), expected);
}

}  // namespace
}  // namespace zeb
