// How our own windows stay on top, let the pointer through and stay out of screen capture.

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/common/shell_state.h"
#include "platform/windows/shell_window.h"

namespace zeb::win32 {

namespace {

// The no-activate style of a window that is not focused is kept as it was made.
constexpr LONG_PTR kFloatingStyles = WS_EX_LAYERED | WS_EX_TOOLWINDOW;

void log(const std::string& line) {
    if (shell_state().config.log) shell_state().config.log(line);
}

// The build as the system tells it, not as the program's compatibility settings would.
DWORD windows_build() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto get = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!get || get(&version) != 0) return 0;
    return version.dwBuildNumber;
}

// Before Windows 10 2004 (build 19041) the exclusion shows viewers a black rectangle, which
// hides more than the overlay itself would.
bool exclusion_supported() {
    static const bool supported = [] {
        DWORD build = windows_build();
        if (build >= 19041) return true;
        log("Windows build " + std::to_string(build) +
            " cannot keep a window out of capture without blacking it out (that needs 19041): "
            "the windows stay capturable");
        return false;
    }();
    return supported;
}

}  // namespace

void exclude_from_capture(HWND hwnd) {
    static std::atomic<bool> told = false;
    if (!exclusion_supported()) return;
    BOOL asked = SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    DWORD error = asked ? 0 : GetLastError();
    DWORD affinity = WDA_NONE;
    GetWindowDisplayAffinity(hwnd, &affinity);
    if (affinity == WDA_EXCLUDEFROMCAPTURE || told.exchange(true)) return;
    log("the window cannot be kept out of capture: its display affinity is " +
        std::to_string(affinity) + (asked ? "" : " (error " + std::to_string(error) + ")"));
}

void show_topmost(HWND hwnd) {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A layered window that is also transparent lets pointer input through to the windows below;
// without the transparent style it receives the input, still without being activated.
void set_click_through(HWND hwnd, bool through) {
    LONG_PTR styles = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    styles = through ? styles | kFloatingStyles | WS_EX_TRANSPARENT
                     : (styles & ~(kFloatingStyles | WS_EX_TRANSPARENT)) | kFloatingStyles;
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, styles);
    SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace zeb::win32
