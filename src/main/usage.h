#pragma once

// What --help and --version print.

#include <string>

namespace zeb {

std::string usage_text();
// "zeb-overlay (Quorvel Overlay) VERSION", as command-line programs report themselves.
std::string version_text();

}  // namespace zeb
