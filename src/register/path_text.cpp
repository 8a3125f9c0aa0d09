#include "register/path_text.h"

#include <nlohmann/json.hpp>

namespace zeb {

namespace {

// The JSON writer already knows how to replace what is not UTF-8; reading its output back
// gives the repaired text.
std::string valid_utf8(const std::string& raw) {
    using json = nlohmann::json;
    return json::parse(json(raw).dump(-1, ' ', false, json::error_handler_t::replace))
        .get<std::string>();
}

}  // namespace

bool is_utf8(const std::string& raw) {
    return valid_utf8(raw) == raw;
}

std::string path_text(const std::string& raw) {
    std::string text = valid_utf8(raw);
    constexpr std::string_view kLongPathPrefix = R"(\\?\)";
    if (text.starts_with(kLongPathPrefix)) text.erase(0, kLongPathPrefix.size());
    return text;
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return path_text(std::string(utf8.begin(), utf8.end()));
}

}  // namespace zeb
