#pragma once

// The state of the Win32 shell beside what both shells keep (platform/common/shell_state.h),
// shared by its files.

#include <windows.h>

#include "platform/failure.h"

namespace zeb::win32 {

struct Shell {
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
