/*
 * Pins down how JSON text is read and written for the messages to and from the browser. parse_body
 * turns text into a value and gives null for what it can't accept, including nesting past
 * kMaxJsonDepth, while to_json_text gives compact text with sorted keys. Several tests send a
 * value through both to show that nothing changes on the way.
 */
#include "host/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb {
namespace {

TEST(JsonText, WritesMembersSortedCompactAndUtf8Unescaped) {
    auto value = parse_body(R"x({"t":"status","info":"Kreslí na: okno 1 (2×3)","ok":true})x");
    EXPECT_EQ(to_json_text(value),
              R"x({"info":"Kreslí na: okno 1 (2×3)","ok":true,"t":"status"})x");
    EXPECT_EQ(to_json_text(nlohmann::json{{"t", "bye"}, {"reason", "user"}}),
              R"({"reason":"user","t":"bye"})");
    // Keys sort by their bytes, not by alphabet: "B" (0x42) comes before "a" (0x61), and "é",
    // which starts with 0xC3, comes last.
    EXPECT_EQ(to_json_text(nlohmann::json{{"b", 1}, {"B", 2}, {"a", 3}, {"é", 4}}),
              R"({"B":2,"a":3,"b":1,"é":4})");
    EXPECT_EQ(to_json_text("quote \" backslash \\ newline \n tab \t ctl \x01"),
              R"("quote \" backslash \\ newline \n tab \t ctl \u0001")");
}

TEST(JsonText, LastDuplicateKeyWins) {
    EXPECT_EQ(parse_body(R"({"t":"stop","t":"share","t":"p"})")["t"], "p");
}

TEST(JsonText, DoublesAreShortestThatReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 needs all 17 digits to read back as the same double, while 0.05 needs just one. A
    // whole double keeps its ".0", so that 1.0 reads back as a double and not as an integer.
    for (auto c : {Case{0.05, "0.05"}, Case{0.1 + 0.2, "0.30000000000000004"}, Case{1.0, "1.0"},
                   Case{0.008, "0.008"}, Case{1e300, "1e+300"}, Case{-0.015, "-0.015"}}) {
        EXPECT_EQ(to_json_text(c.value), c.text);
        EXPECT_EQ(parse_body(c.text).get<double>(), c.value);
    }
    EXPECT_EQ(to_json_text(parse_body("2500")), "2500");
}

TEST(JsonText, UnreadableBodiesAreNull) {
    const std::string bad_utf8_in_string = "{\"t\":\"p\",\"id\":\"\xff\xfe\"}";
    // Two bytes for "/", which UTF-8 allows only as one; the next string encodes U+D800, half of a
    // surrogate pair.
    const std::string overlong = "\"\xc0\xaf\"";
    const std::string surrogate = "\"\xed\xa0\x80\"";
    // The explicit lengths keep the zero bytes, which a plain C string would cut off: {"t":"stop"}
    // has 12 characters, so 13 takes in the zero and 20 also the 7 letters of "garbage". 1e400 is
    // valid JSON syntax but lies beyond the range of a double.
    for (const std::string& body :
         {std::string(), std::string("   "), std::string(R"({"t":"stop"} x)"),
          std::string(R"({"t":"stop"}{"t":"stop"})"), std::string("{\"t\":\"stop\"}\0", 13),
          std::string("{\"t\":\"stop\"}\0garbage", 20), std::string("\0", 1), bad_utf8_in_string,
          overlong, surrogate, std::string("1e400"), std::string("-1e400"), std::string("[1,]"),
          std::string("{'t':'stop'}"), std::string("\xef\xbb\xbf{}x")}) {
        EXPECT_TRUE(parse_body(body).is_null()) << body;
    }
}

TEST(JsonText, ReadableBodies) {
    EXPECT_EQ(parse_body(" \n{\"t\":\"stop\"}\r\n\t ")["t"], "stop");
    EXPECT_TRUE(parse_body("[1,2]").is_array());
    EXPECT_EQ(parse_body("\"text\""), "text");
    // Integers beyond 64 bits become doubles rather than failing.
    EXPECT_TRUE(parse_body("123456789012345678901234567890").is_number_float());
    // The two ends of the 64-bit range must stay exact, which a detour through double would not
    // manage.
    EXPECT_EQ(parse_body("18446744073709551615").get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(parse_body("-9223372036854775808").get<int64_t>(), INT64_MIN);
}

TEST(JsonText, NestingDeeperThanTheBoundIsNull) {
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(parse_body(nested(kMaxJsonDepth)).is_array());
    EXPECT_TRUE(parse_body(nested(kMaxJsonDepth + 1)).is_null());
    EXPECT_TRUE(parse_body(nested(100000)).is_null());
    // Brackets that are never closed, so the input is both too deep and incomplete.
    EXPECT_TRUE(parse_body(std::string(100000, '[')).is_null());
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_TRUE(parse_body(objects + "1" + std::string(100000, '}')).is_null());
    // A value at the bound still writes.
    EXPECT_EQ(to_json_text(parse_body(nested(kMaxJsonDepth))), nested(kMaxJsonDepth));
}

TEST(JsonText, BracketsInsideStringsDoNotCount) {
    std::string brackets(5000, '[');
    EXPECT_EQ(json_nesting_depth("{\"a\":\"" + brackets + "\"}"), 1u);
    EXPECT_EQ(json_nesting_depth(R"(["\"[[[", ["x"]])"), 2u);
    EXPECT_EQ(json_nesting_depth(R"(["\\", [["\\\"[["]]])"), 3u);
    EXPECT_EQ(parse_body("{\"t\":\"p\",\"id\":\"" + brackets + "\"}")["id"], brackets);
}

TEST(JsonText, WritingInvalidUtf8NeverThrows) {
    nlohmann::json value = {{"label", std::string("bad \xff byte")}};
    // The stray 0xFF byte becomes U+FFFD, written as EF BF BD, and the text around it survives.
    EXPECT_EQ(to_json_text(value), "{\"label\":\"bad \xef\xbf\xbd byte\"}");
    EXPECT_TRUE(try_json_text(value).has_value());
}

}  // namespace
}  // namespace zeb
