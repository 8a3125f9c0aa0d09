#pragma once

// The windows of the Win32 shell, each with its web view, shared by the shell's files.

#include <windows.h>

#include <string>

#include "platform/shell.h"
#include "platform/windows/webview2_host.h"

namespace zeb::win32 {

struct ShellWindow {
    WindowOptions options;
    HWND hwnd = nullptr;
    webview2::WebView web;
};

// The hidden native window for the record's options, owned by the owner if any, without its web
// view; null (with the error in GetLastError) when it cannot be made. On the loop thread.
HWND create_native_window(ShellWindow& record, HWND owner);
// The window with the label, on the loop thread; null when there is none.
ShellWindow* find_window(const std::string& label);

}  // namespace zeb::win32
