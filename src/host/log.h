#pragma once

#include <string>

namespace zeb {

// Appends one line "<ms since 1970> [<pid>] <message>" to zeb-overlay.log in the user's temporary
// directory. Never fails towards the caller: a line that cannot be written is dropped.
void write_log(const std::string& message);

}  // namespace zeb
