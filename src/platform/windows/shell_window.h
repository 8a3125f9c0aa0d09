#pragma once

// The windows of the Win32 shell, each with its web view, shared by the shell's files.

#include <windows.h>

#include <functional>
#include <string>

#include "platform/common/window_calls.h"
#include "platform/shell.h"
#include "platform/windows/webview2_host.h"

namespace zeb {

struct ShellWindow {
    WindowOptions options;
    HWND hwnd = nullptr;
    webview2::WebView web;
    // Told once whether the first web view could be made.
    std::function<void(const Failure&)> on_view;
};

namespace win32 {

// The hidden native window for the record's options, owned by the owner if any, without its web
// view; null (with the error in GetLastError) when it cannot be made. On the loop thread.
HWND create_native_window(ShellWindow& record, HWND owner);
// The window follows the mouse until its button is released, and is not activated by it. On the
// loop thread, while the button is down.
void start_move(HWND hwnd);
// The window's web view exists, or it cannot be made: then the window is closed and forgotten,
// so that no blank window stays behind. On the loop thread.
void view_settled(const std::string& label, const Failure& failure);

// The styles below may be set from any thread.

// Pointer input passes through the window (true) or reaches it (false). Either way the window
// is raised above all others and kept there, without being shown or activated.
void set_click_through(HWND hwnd, bool through);
// Shows the window above all others without activating it.
void show_topmost(HWND hwnd);
// Keeps the window out of screen capture, where the system can do that without blacking it out.
void exclude_from_capture(HWND hwnd);

}  // namespace win32

}  // namespace zeb
