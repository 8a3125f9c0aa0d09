#pragma once

// The loop tasks (platform/common/loop_tasks.h) on the Win32 loop: they are run by a message to
// a message-only window of the loop thread, which also runs inside modal loops (the tray menu).

#include <windows.h>

#include "platform/common/loop_tasks.h"

namespace zeb::win32 {

// Makes the calling thread the loop thread, with its message window; false when the window
// cannot be made.
bool start_loop_tasks();

}  // namespace zeb::win32
