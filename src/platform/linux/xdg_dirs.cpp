/*
 * Works out a per-user base folder from the environment alone, afresh on each call; the folder is
 * neither checked nor created.
 */
#include "platform/linux/xdg_dirs.h"

#include <cstdlib>

namespace zeb::xdg {

Expected<std::filesystem::path> base_dir(const char* variable,
                                         const std::filesystem::path& fallback_below_home) {
    const char* value = std::getenv(variable);
    // An empty value fails the slash test too, so it counts as unset.
    if (value != nullptr && value[0] == '/') return Expected<std::filesystem::path>::ok(value);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return Expected<std::filesystem::path>::fail("HOME");
    }
    return Expected<std::filesystem::path>::ok(std::filesystem::path(home) / fallback_below_home);
}

}  // namespace zeb::xdg
