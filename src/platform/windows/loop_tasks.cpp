/*
 * Gets loop tasks run on the loop thread: wake_loop posts a message to a hidden window, whose
 * procedure then runs them.
 */
#include "platform/windows/loop_tasks.h"

#include <atomic>

namespace zeb {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;

std::atomic<HWND> loop_window = nullptr;

LRESULT CALLBACK loop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTasks) {
        // When another round is asked for, it comes by a new message rather than a loop here, so
        // control returns to the message loop in between.
        if (loop::run_loop_tasks()) loop::wake_loop();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void loop::wake_loop() {
    PostMessageW(loop_window, kRunTasks, 0, 0);
}

bool win32::start_loop_tasks() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = loop_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"ZebOverlayLoop";
    RegisterClassExW(&window_class);
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
    if (!window) return false;
    // Set before the common part starts, because wake_loop posts to this window.
    loop_window = window;
    loop::start_loop_tasks();
    return true;
}

}  // namespace zeb
