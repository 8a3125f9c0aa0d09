#pragma once

// Shared by the Windows platform tests: a private folder, environment variables set for one
// test, real top-level windows, and waiting on Wine's window manager.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zeb::wintest {

// A fresh folder of the test in the temporary folder, removed afterwards.
struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
};

// Sets (or with none removes) a variable and restores it afterwards.
struct ScopedEnv {
    std::wstring name;
    std::optional<std::wstring> old;
    ScopedEnv(const std::wstring& name, const std::optional<std::wstring>& value);
    ~ScopedEnv();
};

// A plain visible top-level window of this thread.
HWND create_window(const wchar_t* title, RECT rect, DWORD ex_style = 0);
// Handles this thread's messages until the condition holds or the time is up.
bool pump_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Starts a Linux program of the test desktop (xdotool); false when it cannot be started. Wine
// gives no handle to wait on for such a program.
bool start_unix(const std::wstring& command_line);

}  // namespace zeb::wintest
