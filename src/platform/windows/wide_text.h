#pragma once

// Win32 speaks UTF-16; the rest of the program speaks UTF-8.

#include <string>
#include <string_view>

namespace zeb::win32 {

std::wstring to_wide(std::string_view utf8);
// Units that are not valid UTF-16 become the replacement character.
std::string to_utf8(std::wstring_view wide);

}  // namespace zeb::win32
