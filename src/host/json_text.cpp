/*
 * Turns protocol text into JSON values and back without letting an exception out. Incoming text is
 * screened for NUL bytes and nesting depth before the recursive work begins, and what fails comes
 * back as null. Outgoing values share one serializer, with a variant that substitutes a text for
 * failure.
 */
#include "host/json_text.h"

namespace zeb {

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // An escaped character is skipped, so the quote in \" does not end the string. In
            // [{"a":"]"}] the quoted bracket is ignored and the result is 2.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    // With a limit of 512, the 513th open bracket returns 513 and the rest is not
                    // scanned.
                    if (deepest > limit) return limit + 1;
                }
                break;
            case ']':
            case '}':
                // Surplus closing brackets leave the depth at 0; an unsigned count would otherwise
                // wrap round.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

nlohmann::json parse_body(std::string_view text) {
    // A NUL byte is never valid JSON, but the parser takes it for the end of the input and
    // would accept whatever follows it.
    if (text.find('\0') != std::string_view::npos) return nullptr;
    if (json_nesting_depth(text) > kMaxJsonDepth) return nullptr;
    try {
        auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr,
                                           /*allow_exceptions=*/false);
        // A body that is the literal null gives the same result as an unreadable one, so callers
        // cannot tell them apart.
        if (value.is_discarded()) return nullptr;
        return value;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::string> try_json_text(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        return std::nullopt;
    }
}

std::string to_json_text(const nlohmann::json& value) {
    auto text = try_json_text(value);
    return text ? std::move(*text) : std::string("null");
}

}  // namespace zeb
