#pragma once

// The windows of the Win32 shell, each with its web view, shared by the shell's files.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/webview2_host.h"

namespace zeb::win32 {

struct ShellWindow {
    WindowOptions options;
    HWND hwnd = nullptr;
    webview2::WebView web;
    // Told once whether the first web view could be made.
    std::function<void(const Failure&)> on_view;
};

// The hidden native window for the record's options, owned by the owner if any, without its web
// view; null (with the error in GetLastError) when it cannot be made. On the loop thread.
HWND create_native_window(ShellWindow& record, HWND owner);
// The window follows the mouse until its button is released, and is not activated by it. On the
// loop thread, while the button is down.
void start_move(HWND hwnd);
// The window with the label, on the loop thread; null when there is none.
ShellWindow* find_window(const std::string& label);
// The labels of the open windows, on the loop thread.
std::vector<std::string> window_labels();
// The window's web view exists, or it cannot be made: then the window is closed and forgotten,
// so that no blank window stays behind. On the loop thread.
void view_settled(const std::string& label, const Failure& failure);

}  // namespace zeb::win32
