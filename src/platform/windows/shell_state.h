#pragma once

// The state of the Win32 shell, shared by its files.

#include <windows.h>

#include <atomic>

#include "platform/failure.h"
#include "platform/shell.h"

namespace zeb::win32 {

struct Shell {
    ShellConfig config;
    CommandHandler command_handler;
    std::atomic<bool> running = false;
    std::atomic<int> exit_code = 0;
    // Why the loop ended on its own, when a window could not get its web view; loop thread only.
    Failure late_failure;
};

Shell& shell();

// The application icon of the resources at the size the system uses for small icons; null
// when the program carries none.
HICON small_app_icon();
// Removes the tray icons from the notification area; on the loop thread. The icons of a
// process that has ended stay there until the pointer passes over them.
Failure remove_tray_icons();

}  // namespace zeb::win32
