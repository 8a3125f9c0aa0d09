/*
 * Converts the drawing state between its struct and its text forms, and supplies the default
 * shortcuts. Reading starts from a default state and overwrites it member by member, stopping at
 * the first wrong type with a message that names the member. Writing has two forms: compact JSON,
 * and a log line with its own quoting and number format.
 */
#include "host/draw_state.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>

namespace zeb {

namespace {

using json = nlohmann::json;

// The order is also the meaning of the array form's positions, so moving a name changes how arrays
// are read. A new name needs its own branch in read_member too.
constexpr std::array<const char*, 5> kMembers = {"on", "tool", "color", "headAtStart", "hlSize"};

// For a number given as "on" this reads "invalid type for on: expected a boolean, found number".
std::string type_error(const char* member, const char* expected, const json& value) {
    return std::string("invalid type for ") + member + ": expected " + expected + ", found " +
           value.type_name();
}

// As in the other readers, an empty result means success, and the field is written only then.
Failure read_flag(const json& value, const char* member, bool& field) {
    if (!value.is_boolean()) return type_error(member, "a boolean", value);
    field = value.get<bool>();
    return std::nullopt;
}

Failure read_text(const json& value, const char* member, std::string& field) {
    if (!value.is_string()) return type_error(member, "a string", value);
    field = value.get<std::string>();
    return std::nullopt;
}

// Integers are accepted as well: pages may send 1 for 1.0.
Failure read_number(const json& value, const char* member, double& field) {
    if (!value.is_number()) return type_error(member, "a number", value);
    field = value.get<double>();
    return std::nullopt;
}

// Stores one member, named by its JSON name.
Failure read_member(const char* member, const json& value, DrawState& state) {
    const std::string name = member;
    if (name == "on") return read_flag(value, member, state.on);
    if (name == "tool") return read_text(value, member, state.tool);
    if (name == "color") return read_text(value, member, state.color);
    if (name == "headAtStart") return read_flag(value, member, state.head_at_start);
    // Whatever name was not matched above is taken as "hlSize", so a name added to kMembers
    // without a branch would overwrite the size.
    return read_number(value, member, state.hl_size);
}

// A text as a quoted literal with backslash escapes; other control characters as \u{1b}, where
// the JSON library would write \u001b (and leave DEL as it is).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that bytes of 0x80 and above do not compare as negative and get escaped as
    // control characters. UTF-8 text therefore passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same value, never in exponent form (the JSON library
// writes 1e+21 and -2.5e-07); whole numbers keep a ".0".
std::string shortest(double value) {
    // The longest such form is 327 characters: "-0.", 323 zeros and a 5 (the smallest subnormal).
    char buffer[400];
    // to_chars writes no terminating zero, so the text's end comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Only digits and a minus sign mean a whole number: 1 becomes "1.0", while 0.05 has its point
    // already. Infinity and NaN contain letters and are left alone.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string draw_state_json(const DrawState& state) {
    // The ordered type keeps the order of insertion; the plain one would sort the names and put
    // "color" first.
    nlohmann::ordered_json out;
    out["on"] = state.on;
    out["tool"] = state.tool;
    out["color"] = state.color;
    out["headAtStart"] = state.head_at_start;
    out["hlSize"] = state.hl_size;
    // The -1 asks for compact output. Invalid UTF-8 in the tool or colour is replaced, where the
    // default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Expected<DrawState> read_draw_state(const json& value) {
    DrawState state;
    if (value.is_array()) {
        if (value.size() > kMembers.size()) {
            return Expected<DrawState>::fail("invalid length " + std::to_string(value.size()) +
                                             ", expected at most 5 elements");
        }
        // A short array sets only its leading members: [true, "rect"] changes on and tool and
        // leaves the rest at their defaults.
        for (size_t i = 0; i < value.size(); ++i) {
            if (auto failure = read_member(kMembers[i], value[i], state)) {
                return Expected<DrawState>::fail(*failure);
            }
        }
        return Expected<DrawState>::ok(state);
    }
    if (!value.is_object()) {
        return Expected<DrawState>::fail(std::string("invalid type: expected a DrawState, found ") +
                                         value.type_name());
    }
    // Walks the known names rather than the object, so unknown members are ignored, and of several
    // wrong members the one earliest in kMembers is reported.
    for (size_t i = 0; i < kMembers.size(); ++i) {
        auto it = value.find(kMembers[i]);
        if (it == value.end()) continue;
        if (auto failure = read_member(kMembers[i], *it, state))
            return Expected<DrawState>::fail(*failure);
    }
    return Expected<DrawState>::ok(state);
}

std::string draw_state_log_text(const DrawState& state) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    return std::string("DrawState { on: ") + flag(state.on) + ", tool: " + quoted(state.tool) +
           ", color: " + quoted(state.color) + ", head_at_start: " + flag(state.head_at_start) +
           ", hl_size: " + shortest(state.hl_size) + " }";
}

// The action names must match those that run_shortcut compares with; it ignores an action it does
// not know.
KeyMap default_key_map() {
    return {
        {"toggle", "Ctrl+Alt+KeyD"}, {"pen", "KeyP"},    {"arrow", "KeyA"}, {"rect", "KeyR"},
        {"highlight", "KeyH"},       {"colors", "KeyC"}, {"flip", "Tab"},   {"sizeUp", "Equal"},
        {"sizeDown", "Minus"},       {"stop", "Escape"},
    };
}

}  // namespace zeb
