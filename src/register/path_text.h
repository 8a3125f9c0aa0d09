#pragma once

#include <filesystem>
#include <string>

namespace zeb {

// True when the bytes are valid UTF-8 text.
bool is_utf8(const std::string& raw);
// A path as UTF-8 text for the manifest and the status page: bytes that are not UTF-8 become
// U+FFFD, and a leading long-path prefix \\?\ is dropped.
std::string path_text(const std::string& raw);
std::string path_text(const std::filesystem::path& path);

}  // namespace zeb
