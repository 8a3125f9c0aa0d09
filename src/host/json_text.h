#pragma once

// The JSON rules of the protocol: one reader for incoming bodies, one writer for
// everything the host sends or evaluates.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zeb {

// The deepest nesting of arrays and objects that an incoming body may have. Deeper bodies are
// unreadable (null): parsing, writing and destroying deeper values could exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
// Stops counting (and returns limit + 1) as soon as the limit is passed.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Exactly one JSON value, white space around it allowed, valid UTF-8 without NUL bytes, nested
// at most kMaxJsonDepth deep; anything else gives null. The last of duplicate keys wins.
nlohmann::json parse_body(std::string_view text);

// Compact, members in ascending key order, UTF-8 written as it is; none when the value cannot be
// written (never throws). Invalid UTF-8 in a string is replaced by U+FFFD.
std::optional<std::string> try_json_text(const nlohmann::json& value);

// Compact, members in ascending key order, UTF-8 written as it is. Never throws: invalid UTF-8
// in a string is replaced by U+FFFD; a value that cannot be written at all gives "null".
std::string to_json_text(const nlohmann::json& value);

}  // namespace zeb
