// The native styles of our own windows, set on the HWND directly from the calling thread.

#include <windows.h>

#include "platform/desktop.h"

namespace zeb {

namespace {

HWND hwnd(NativeWindow window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

constexpr LONG_PTR kFloatingStyles = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;

}  // namespace

void desktop_set_tool_window(NativeWindow window) {
    LONG_PTR styles = GetWindowLongPtrW(hwnd(window), GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd(window), GWL_EXSTYLE, styles | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
}

void desktop_exclude_from_capture(NativeWindow window) {
    SetWindowDisplayAffinity(hwnd(window), WDA_EXCLUDEFROMCAPTURE);
}

void desktop_show_topmost(NativeWindow window) {
    ShowWindow(hwnd(window), SW_SHOWNOACTIVATE);
    SetWindowPos(hwnd(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A layered window that is also transparent lets pointer input through to the windows below;
// without the transparent style it receives the input, still without being activated.
void desktop_set_click_through(NativeWindow window, bool through) {
    LONG_PTR styles = GetWindowLongPtrW(hwnd(window), GWL_EXSTYLE);
    styles = through ? styles | kFloatingStyles | WS_EX_TRANSPARENT
                     : (styles & ~(kFloatingStyles | WS_EX_TRANSPARENT)) | kFloatingStyles;
    SetWindowLongPtrW(hwnd(window), GWL_EXSTYLE, styles);
    SetLayeredWindowAttributes(hwnd(window), 0, 255, LWA_ALPHA);
    SetWindowPos(hwnd(window), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace zeb
