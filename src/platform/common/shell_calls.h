#pragma once

// The calls of platform/shell.h that are the same in both shells (shell_calls.cpp), over the
// shared state, the window and tray registries and the loop tasks, and the ends of the loop that
// both shells share.

#include <string>

namespace zeb {

// Each shell's own: has its loop end soon, from any thread.
void end_loop();

// The user closed the window: it is forgotten, and the last one closed ends the loop with 0. On
// the loop thread.
void window_closed(const std::string& label);

}  // namespace zeb
