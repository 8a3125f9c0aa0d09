#pragma once

// The operating system: folders, the executable, the environment, the clock, files.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace zeb {

// The current user's temporary directory; none when the system cannot name one.
std::optional<std::filesystem::path> system_temp_dir();
// The folder for per-user application data; fails with the name of the environment variable that
// is not set ("LOCALAPPDATA", "HOME").
Expected<std::filesystem::path> system_user_data_dir();
Expected<std::string> system_executable_path();
std::optional<std::string> system_env(const std::string& name);
// Whether the desktop session is a Wayland one, where the program runs through XWayland:
// XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set and not empty. There a browser
// captures through the desktop's screen-cast portal: the id in a share's label is a bare counter
// that names no monitor and no window of ours.
inline bool system_wayland_session() {
    if (system_env("XDG_SESSION_TYPE") == "wayland") return true;
    auto display = system_env("WAYLAND_DISPLAY");
    return display && !display->empty();
}
uint32_t system_process_id();
// Milliseconds since 1970-01-01 UTC; 0 for earlier clocks.
int64_t system_now_ms();
// Creates the folder and any missing parents; an existing folder is fine.
Failure system_create_dirs(const std::filesystem::path& dir);
// Creates the file or replaces its whole content.
Failure system_write_file(const std::filesystem::path& file, std::string_view bytes);
// Deletes the file, also one marked read-only.
Failure system_remove_file(const std::filesystem::path& file);
// Appends the bytes to the file, creating it readable only by the user; never follows a link,
// never waits, and writes only to a regular file of the user's own with a single name.
Failure system_append_file(const std::filesystem::path& file, std::string_view bytes);
// The native-messaging channel: standard input and output as raw byte streams held by this
// process alone. Child processes (the web views' helpers) write their output to standard error
// instead, so nothing they print can corrupt a frame. A write to a closed channel fails instead
// of ending the process. Call once, before any child process starts.
struct MessageChannel {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
};
MessageChannel system_take_message_channel();
// The text of an operating-system error: its message, then " (os error N)".
std::string system_error_text(int code);

}  // namespace zeb
