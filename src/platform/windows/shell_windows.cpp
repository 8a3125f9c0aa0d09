// Windows with a web view each, created by label on the loop thread.

#include <dwmapi.h>

#include <cmath>
#include <future>
#include <memory>
#include <utility>

#include "platform/common/shell_calls.h"
#include "platform/common/window_registry.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"
#include "platform/windows/shell_window.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"ZebOverlayPage";

// The record goes first, so the window's last messages find none.
void discard(const std::string& label) {
    ShellWindow* w = find_window(label);
    if (!w) return;
    HWND hwnd = w->hwnd;
    webview2::close(w->web);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    forget_window(label);
    DestroyWindow(hwnd);
}

// The user closed the window.
void on_destroyed(ShellWindow* w) {
    if (find_window(w->options.label) != w) return;
    webview2::close(w->web);
    window_closed(w->options.label);
}

// A layered window takes input only within the size of its last attributes, so a resized one
// gets them again.
void keep_layered(HWND hwnd) {
    if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) {
        SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    }
}

// Some systems forget the exclusion when a window is shown again or the displays change.
void keep_out_of_capture(const ShellWindow& w) {
    if (w.options.content_protected) exclude_from_capture(w.hwnd);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* w = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (w) {
        switch (message) {
            case WM_WINDOWPOSCHANGING:
                // The system's move loop places the window it moves with activation.
                if (!w->options.focused)
                    reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOACTIVATE;
                break;
            case WM_WINDOWPOSCHANGED: {
                const auto* change = reinterpret_cast<const WINDOWPOS*>(lparam);
                if (change->flags & SWP_SHOWWINDOW) {
                    webview2::shown(w->web, hwnd);
                    keep_out_of_capture(*w);
                } else if (change->flags & SWP_HIDEWINDOW) {
                    webview2::hidden(w->web);
                } else if (!(change->flags & SWP_NOMOVE) || !(change->flags & SWP_NOSIZE)) {
                    webview2::moved(w->web);
                }
                break;
            }
            case WM_SIZE:
                webview2::fit(w->web, hwnd);
                keep_layered(hwnd);
                break;
            case WM_DPICHANGED: {
                // On a monitor of another scale the window keeps its size in logical units.
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
                return 0;
            }
            case WM_DISPLAYCHANGE:
                if (IsWindowVisible(hwnd)) keep_out_of_capture(*w);
                break;
            case WM_MOUSEACTIVATE:
                // Clicks on the window's own area; the page's window (Chromium's, in another
                // process) answers its own from the no-activate style.
                if (!w->options.focused) return MA_NOACTIVATE;
                break;
            case WM_ERASEBKGND: {
                // A transparent window's empty pixels stay clear until its page draws.
                RECT area{};
                GetClientRect(hwnd, &area);
                auto brush = static_cast<HBRUSH>(
                    GetStockObject(w->options.transparent ? BLACK_BRUSH : WHITE_BRUSH));
                FillRect(reinterpret_cast<HDC>(wparam), &area, brush);
                return 1;
            }
            case WM_DESTROY:
                on_destroyed(w);
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool register_class() {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = window_procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(32512));
        c.hIconSm = small_app_icon();
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kWindowClass;
        return RegisterClassExW(&c) != 0;
    }();
    return registered;
}

DWORD window_style(const WindowOptions& o) {
    if (!o.decorations) return WS_POPUP | WS_CLIPCHILDREN;
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!o.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

DWORD window_ex_style(const WindowOptions& o) {
    DWORD style = 0;
    if (o.always_on_top) style |= WS_EX_TOPMOST;
    // A click on the page lands in Chromium's own child window, which activates its top-level
    // window unless that refuses activation with this style.
    if (!o.focused) style |= WS_EX_NOACTIVATE;
    if (o.skip_taskbar) style |= WS_EX_TOOLWINDOW;
    // Transparent windows are layered: some systems capture a window that is not, in spite of
    // its exclusion, and show it black after a hide.
    if (o.transparent) style |= WS_EX_LAYERED;
    return style;
}

int physical(double logical, UINT dpi) {
    return std::max(1, static_cast<int>(std::lround(logical * dpi / 96.0)));
}

// The desktop composes the window with the alpha of its pixels: where the page is clear, the
// desktop shows through.
void let_desktop_through(HWND hwnd) {
    HRGN nothing = CreateRectRgn(0, 0, -1, -1);
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    blur.fEnable = TRUE;
    blur.hRgnBlur = nothing;
    DwmEnableBlurBehindWindow(hwnd, &blur);
    DeleteObject(nothing);
}

Failure create_on_loop(const WindowOptions& options, std::function<void(const Failure&)> on_view) {
    if (Failure failure = check_new_window(options)) return failure;
    auto record = std::make_shared<ShellWindow>();
    record->options = options;
    HWND owner = options.owner ? find_window(*options.owner)->hwnd : nullptr;
    HWND hwnd = create_native_window(*record, owner);
    if (!hwnd) {
        return "cannot create the window: " + system_error_text(static_cast<int>(GetLastError()));
    }
    record->hwnd = hwnd;
    record->on_view = std::move(on_view);
    keep_window(options.label, std::move(record));
    if (Failure failure = webview2::start(hwnd, options)) {
        discard(options.label);
        return failure;
    }
    if (options.transparent) let_desktop_through(hwnd);
    keep_layered(hwnd);
    if (options.content_protected) exclude_from_capture(hwnd);
    if (options.visible) ShowWindow(hwnd, options.focused ? SW_SHOW : SW_SHOWNOACTIVATE);
    announce_window(options.label);
    return std::nullopt;
}

// A window made on the loop thread, by the start-up hook, cannot wait for its view. When it
// cannot have one and no other window is open, the loop ends with that failure.
void end_without_view(const Failure& failure) {
    if (!failure) return;
    shell().late_failure = failure;
    if (window_labels().empty()) PostQuitMessage(1);
}

}  // namespace

HWND create_native_window(ShellWindow& record, HWND owner) {
    if (!register_class()) return nullptr;
    const WindowOptions& options = record.options;
    DWORD style = window_style(options);
    DWORD ex_style = window_ex_style(options);
    UINT dpi = GetDpiForSystem();
    RECT frame{0, 0, physical(options.width, dpi), physical(options.height, dpi)};
    AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
    int at = options.decorations ? CW_USEDEFAULT : 0;
    return CreateWindowExW(ex_style, kWindowClass, to_wide(options.title).c_str(), style, at, at,
                           frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                           GetModuleHandleW(nullptr), &record);
}

void view_settled(const std::string& label, const Failure& failure) {
    ShellWindow* w = find_window(label);
    if (!w) return;
    auto told = std::exchange(w->on_view, nullptr);
    if (failure) discard(label);
    if (told) told(failure);
}

}  // namespace win32

// Off the loop thread the caller waits for the web view too: a window whose view cannot be made
// is a failed creation.
Failure shell_create_window(const WindowOptions& options) {
    if (loop::on_loop_thread()) return win32::create_on_loop(options, win32::end_without_view);
    auto settled = std::make_shared<std::promise<Failure>>();
    auto result = settled->get_future();
    // The task holds the only reference, so a task dropped as the loop ends breaks the promise.
    loop::post_to_loop([options, settled = std::move(settled)] {
        Failure failure = win32::create_on_loop(
            options, [settled](const Failure& view) { settled->set_value(view); });
        if (failure) settled->set_value(failure);
    });
    try {
        return result.get();
    } catch (const std::future_error&) {
        return "the event loop has ended";
    }
}

}  // namespace zeb
