/*
 * Sets up what the Windows tests need around them and takes it away again: folders, environment
 * variables, plain windows, a message pump and started programs. Folders and variables are tied to
 * an object's lifetime, while windows are left for the caller to destroy. Input from a started
 * program arrives later as messages, so a test starts it and then pumps until the effect shows.
 */
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "platform/windows/wide_text.h"

namespace zeb::wintest {

TempFolder::TempFolder() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps runs side by side apart; the test's name tells whose folder was left
    // behind.
    path = std::filesystem::temp_directory_path() /
           ("zeb-win-" + std::to_string(std::random_device{}()) + "-" + info->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

namespace {

// The variable as the system seam reads it: none when it does not exist.
std::optional<std::wstring> get_env(const std::wstring& name) {
    auto value = system_env(win32::to_utf8(name));
    if (!value) return std::nullopt;
    return win32::to_wide(*value);
}

void set_env(const std::wstring& name, const std::optional<std::wstring>& value) {
    // A null value removes the variable, which differs from setting it to empty text.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace

ScopedEnv::ScopedEnv(const std::wstring& n, const std::optional<std::wstring>& value)
    : name(n), old(get_env(n)) {
    set_env(name, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name, old);
}

HWND create_window(const wchar_t* title, RECT rect, DWORD ex_style) {
    // A static initializer runs once, so the class is registered only for the first window.
    static const wchar_t* kClass = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = L"ZebTestWindow";
        RegisterClassExW(&window_class);
        return L"ZebTestWindow";
    }();
    HWND window =
        CreateWindowExW(ex_style, kClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    return window;
}

bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Checked after the queue is drained and before the deadline, so even a zero timeout tests
        // it once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Wakes on input or after 20 ms, so conditions that no message announces are checked too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool start_unix(const std::wstring& command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets its own terminated buffer.
    std::vector<wchar_t> line(command_line.begin(), command_line.end());
    line.push_back(L'\0');
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    // Means only that the program started; its end and exit code are not awaited.
    return true;
}

}  // namespace zeb::wintest
