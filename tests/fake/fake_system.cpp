/*
 * Answers questions about the process and its surroundings from values scripted in the world, and
 * keeps written files in memory. Creating, writing and removing are recorded as calls; queries and
 * appends are not. Appending is the one operation here that reaches the disk.
 */
#include <fstream>
#include <string>

#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/system.h"

namespace zeb {

using fake::lock_world;
using fake::world_unlocked;

std::optional<std::filesystem::path> system_temp_dir() {
    auto lock = lock_world();
    return world_unlocked().temp_dir;
}

Expected<std::filesystem::path> system_user_data_dir() {
    auto lock = lock_world();
    return world_unlocked().user_data_dir;
}

Expected<std::string> system_executable_path() {
    auto lock = lock_world();
    return world_unlocked().executable_path;
}

std::optional<std::string> system_env(const std::string& name) {
    auto lock = lock_world();
    auto& env = world_unlocked().env;
    auto it = env.find(name);
    // A variable set to an empty string is still returned as a value; only an absent one gives
    // none.
    if (it == env.end()) return std::nullopt;
    return it->second;
}

uint32_t system_process_id() {
    auto lock = lock_world();
    return world_unlocked().process_id;
}

int64_t system_now_ms() {
    auto lock = lock_world();
    return world_unlocked().now_ms;
}

Failure system_create_dirs(const std::filesystem::path& dir) {
    fake::record("create_dirs " + dir.generic_string());
    auto lock = lock_world();
    // No directory is made, and writing a file later does not depend on this call.
    return world_unlocked().create_dirs_failure;
}

// Kept in the world, so tests read the exact bytes without touching the disk.
Failure system_write_file(const std::filesystem::path& file, std::string_view bytes) {
    fake::record("write_file " + file.generic_string());
    auto lock = lock_world();
    auto& world = world_unlocked();
    // A failed write leaves any earlier content of the file in place.
    if (world.write_failure) return world.write_failure;
    world.files[file] = std::string(bytes);
    return std::nullopt;
}

Failure system_remove_file(const std::filesystem::path& file) {
    fake::record("remove_file " + file.generic_string());
    auto lock = lock_world();
    // Paths match as spelled, so "a/../b" does not remove a file written as "b".
    if (world_unlocked().files.erase(file) == 0) return "not found";
    return std::nullopt;
}

// Appends for real, so tests can read what was written.
Failure system_append_file(const std::filesystem::path& file, std::string_view bytes) {
    {
        // The lock covers only this check and is released before the disk is touched.
        auto lock = lock_world();
        if (world_unlocked().append_failure) return world_unlocked().append_failure;
    }
    // Binary mode keeps line ends as given; the file is created if absent, but its directory must
    // exist.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return "cannot open " + file.string();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return "cannot write " + file.string();
    return std::nullopt;
}

MessageChannel system_take_message_channel() {
    return {stdin, stdout};
}

std::string system_error_text(int code) {
    // Code 5 gives "error 5 (os error 5)".
    return "error " + std::to_string(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zeb
