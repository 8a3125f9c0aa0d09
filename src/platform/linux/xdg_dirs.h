#pragma once

// The user's base folders after the XDG base-directory rules.

#include <filesystem>

#include "platform/failure.h"

namespace zeb::xdg {

// The folder named by the variable when it holds an absolute path (a relative one is invalid and
// ignored), else HOME joined with the fallback; fails with "HOME" when HOME is unset or empty.
Expected<std::filesystem::path> base_dir(const char* variable,
                                         const std::filesystem::path& fallback_below_home);

}  // namespace zeb::xdg
