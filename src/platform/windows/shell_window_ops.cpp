// Script evaluation and the geometry and state of the shell's windows, on the loop thread
// (window_calls.h).

#include <utility>

#include "platform/common/window_calls.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_window.h"

namespace zeb {

namespace {

constexpr UINT kQuietly = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

}  // namespace

// The move command itself: a press on the caption would activate the window before moving it.
// Posted, so the command's reply does not wait for the move to end.
void win32::start_move(HWND hwnd) {
    ReleaseCapture();
    POINT cursor{};
    GetCursorPos(&cursor);
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

Failure shell_eval(const std::string& label, const std::string& script) {
    return change_window(label, [script](ShellWindow& w) { webview2::eval(w.web, script); });
}

Failure shell_hide(const std::string& label) {
    return change_window(label, [](ShellWindow& w) { ShowWindow(w.hwnd, SW_HIDE); });
}

Failure shell_set_position(const std::string& label, PhysicalPosition position) {
    return change_window(label, [position](ShellWindow& w) {
        SetWindowPos(w.hwnd, nullptr, position.x, position.y, 0, 0, kQuietly | SWP_NOSIZE);
    });
}

// The size is the client area's, as the page sees it; the frame, if any, comes on top.
Failure shell_set_size(const std::string& label, PhysicalSize size) {
    return change_window(label, [size](ShellWindow& w) {
        RECT frame{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
        AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE)),
                                 GetDpiForWindow(w.hwnd));
        SetWindowPos(w.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     kQuietly | SWP_NOMOVE);
    });
}

std::optional<PhysicalPosition> shell_position(const std::string& label) {
    return query_window<PhysicalPosition>(label,
                                          [](ShellWindow& w) -> std::optional<PhysicalPosition> {
                                              RECT frame{};
                                              if (!GetWindowRect(w.hwnd, &frame))
                                                  return std::nullopt;
                                              return PhysicalPosition{frame.left, frame.top};
                                          });
}

std::optional<PhysicalSize> shell_size(const std::string& label) {
    return query_window<PhysicalSize>(label, [](ShellWindow& w) -> std::optional<PhysicalSize> {
        RECT client{};
        if (!GetClientRect(w.hwnd, &client)) return std::nullopt;
        return PhysicalSize{static_cast<uint32_t>(client.right),
                            static_cast<uint32_t>(client.bottom)};
    });
}

std::optional<double> shell_scale_factor(const std::string& label) {
    return query_window<double>(label, [](ShellWindow& w) -> std::optional<double> {
        UINT dpi = GetDpiForWindow(w.hwnd);
        if (dpi == 0) return std::nullopt;
        return dpi / 96.0;
    });
}

Failure shell_show_topmost(const std::string& label) {
    return change_window(label, [](ShellWindow& w) { win32::show_topmost(w.hwnd); });
}

Failure shell_set_click_through(const std::string& label, bool through) {
    return change_window(label,
                         [through](ShellWindow& w) { win32::set_click_through(w.hwnd, through); });
}

// The page asks while its button is down.
Failure shell_start_drag(const std::string& label) {
    return change_window(label, [](ShellWindow& w) { win32::start_move(w.hwnd); });
}

}  // namespace zeb
