// Windows with a web view each, created by label on the loop thread.

#include <dwmapi.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/desktop.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"
#include "platform/windows/shell_window.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace win32 {

namespace {

struct Windows {
    std::map<std::string, std::unique_ptr<ShellWindow>> open;  // loop thread only
    // Readable from any thread without waiting for the loop.
    std::mutex known_mutex;
    std::map<std::string, NativeWindow> known;  // label → HWND
};

Windows& windows() {
    // Never destroyed: other threads may still ask while the process exits.
    static auto* instance = new Windows;
    return *instance;
}

constexpr const wchar_t* kWindowClass = L"ZebOverlayPage";

void forget(const std::string& label) {
    auto& all = windows();
    {
        std::lock_guard lock(all.known_mutex);
        all.known.erase(label);
    }
    all.open.erase(label);
}

// The user closed the window. The last one closed ends the loop with 0.
void on_destroyed(ShellWindow* w) {
    auto& all = windows();
    auto it = all.open.find(w->options.label);
    if (it == all.open.end() || it->second.get() != w) return;
    webview2::close(w->web);
    forget(w->options.label);
    if (all.open.empty() && shell().running) {
        shell().exit_code = 0;
        PostQuitMessage(0);
    }
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* w = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (w) {
        switch (message) {
            case WM_SIZE:
                webview2::fit(w->web, hwnd);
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
    if (o.skip_taskbar) style |= WS_EX_TOOLWINDOW;
    if (!o.focused) style |= WS_EX_NOACTIVATE;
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

Failure create_on_loop(const WindowOptions& options) {
    auto& all = windows();
    if (all.open.contains(options.label)) return "a window labelled " + options.label + " exists";
    HWND owner = nullptr;
    if (options.owner) {
        ShellWindow* o = find_window(*options.owner);
        if (!o) return "no window labelled " + *options.owner;
        owner = o->hwnd;
    }
    auto record = std::make_unique<ShellWindow>();
    record->options = options;
    HWND hwnd = create_native_window(*record, owner);
    if (!hwnd) {
        return "cannot create the window: " + system_error_text(static_cast<int>(GetLastError()));
    }
    record->hwnd = hwnd;
    ShellWindow* w = record.get();
    all.open[options.label] = std::move(record);
    if (Failure failure = webview2::start(hwnd, options)) {
        forget(options.label);
        DestroyWindow(hwnd);
        return failure;
    }
    if (options.transparent) let_desktop_through(hwnd);
    if (options.content_protected) desktop_exclude_from_capture(reinterpret_cast<uintptr_t>(hwnd));
    if (options.visible) ShowWindow(hwnd, options.focused ? SW_SHOW : SW_SHOWNOACTIVATE);
    std::lock_guard lock(all.known_mutex);
    all.known[options.label] = reinterpret_cast<uintptr_t>(w->hwnd);
    return std::nullopt;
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

ShellWindow* find_window(const std::string& label) {
    auto& all = windows();
    auto it = all.open.find(label);
    return it == all.open.end() ? nullptr : it->second.get();
}

}  // namespace win32

Failure shell_create_window(const WindowOptions& options) {
    return win32::call_on_loop<Failure>([options] { return win32::create_on_loop(options); },
                                        "the event loop has ended");
}

bool shell_has_window(const std::string& label) {
    auto& all = win32::windows();
    std::lock_guard lock(all.known_mutex);
    return all.known.contains(label);
}

std::optional<NativeWindow> shell_native_window(const std::string& label) {
    auto& all = win32::windows();
    std::lock_guard lock(all.known_mutex);
    auto it = all.known.find(label);
    if (it == all.known.end()) return std::nullopt;
    return it->second;
}

}  // namespace zeb
