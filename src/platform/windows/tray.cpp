// The tray icon in the notification area through Shell_NotifyIconW, with its popup menu. The
// icons belong to a hidden window of the loop thread, which receives their clicks and owns the
// menu while it is open.

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <map>

#include "platform/common/tray_registry.h"
#include "platform/system.h"
#include "platform/windows/shell_state.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

constexpr UINT kTrayCallback = WM_APP + 2;
constexpr UINT kFirstCommand = 1;

struct Tray {
    UINT uid = 0;
    HMENU menu = nullptr;
};

// Loop thread only.
struct Trays {
    HWND window = nullptr;
    std::map<std::string, Tray> trays;
    UINT next_uid = 1;
};

Trays& trays() {
    // Never destroyed: the process may exit while the loop still runs.
    static auto* instance = new Trays;
    return *instance;
}

Failure last_error_failure(const std::string& what) {
    return what + ": " + system_error_text(static_cast<int>(GetLastError()));
}

void open_menu(const std::string& tray_id, const Tray& tray) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes on a click elsewhere only while its owner is in the foreground.
    SetForegroundWindow(trays().window);
    UINT command = TrackPopupMenu(tray.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                  cursor.x, cursor.y, 0, trays().window, nullptr);
    PostMessageW(trays().window, WM_NULL, 0, 0);
    if (command >= kFirstCommand) tray::choose(tray_id, command - kFirstCommand);
}

NOTIFYICONDATAW icon_data(const Tray& tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = trays().window;
    data.uID = tray.uid;
    return data;
}

// The tooltip holds at most 127 characters and a terminating zero.
void set_tip(NOTIFYICONDATAW& data, const std::string& tooltip) {
    std::wstring tip = win32::to_wide(tooltip).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
    data.szTip[tip.size()] = L'\0';
    data.uFlags |= NIF_TIP;
}

bool add_icon(const Tray& tray, const std::string& tooltip) {
    NOTIFYICONDATAW data = icon_data(tray);
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = kTrayCallback;
    if (HICON icon = win32::small_app_icon()) {
        data.uFlags |= NIF_ICON;
        data.hIcon = icon;
    }
    set_tip(data, tooltip);
    return Shell_NotifyIconW(NIM_ADD, &data);
}

// Explorer announces with this message that it has started again, without the icons it had.
UINT taskbar_created() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == taskbar_created() && message != 0) {
        for (const auto& [id, tray] : trays().trays) {
            if (auto options = tray::options_of(id)) add_icon(tray, options->tooltip);
        }
        return 0;
    }
    if (message == kTrayCallback) {
        UINT event = LOWORD(lparam);
        if (event == WM_LBUTTONUP || event == WM_RBUTTONUP || event == WM_CONTEXTMENU) {
            for (const auto& [id, tray] : trays().trays) {
                if (tray.uid == wparam) {
                    open_menu(id, tray);
                    break;
                }
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The hidden window that the icons report to; made on first use.
HWND tray_window() {
    auto& t = trays();
    if (t.window) return t.window;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = tray_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"ZebOverlayTray";
    RegisterClassExW(&window_class);
    t.window = CreateWindowExW(WS_EX_TOOLWINDOW, window_class.lpszClassName, L"", WS_POPUP, 0, 0, 0,
                               0, nullptr, nullptr, window_class.hInstance, nullptr);
    return t.window;
}

}  // namespace

namespace win32 {

Failure remove_tray_icons() {
    Failure failure;
    for (auto& [id, tray] : trays().trays) {
        NOTIFYICONDATAW data = icon_data(tray);
        if (!Shell_NotifyIconW(NIM_DELETE, &data) && !failure) {
            failure = "cannot remove the tray icon " + id;
        }
        DestroyMenu(tray.menu);
    }
    trays().trays.clear();
    tray::forget_all();
    return failure;
}

}  // namespace win32

Failure tray::add_native(const TrayOptions& options) {
    if (!tray_window()) return last_error_failure("cannot create the tray's window");
    Tray tray;
    tray.uid = trays().next_uid++;
    tray.menu = CreatePopupMenu();
    if (!tray.menu) return last_error_failure("cannot create the tray menu");
    UINT command = kFirstCommand;
    for (const auto& item : options.items) {
        UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
        if (!AppendMenuW(tray.menu, flags, command++, win32::to_wide(item.text).c_str())) {
            Failure failure = last_error_failure("cannot create the menu item " + item.id);
            DestroyMenu(tray.menu);
            return failure;
        }
    }
    if (!add_icon(tray, options.tooltip)) {
        DestroyMenu(tray.menu);
        return "cannot add the tray icon " + options.id + " to the notification area";
    }
    trays().trays[options.id] = tray;
    return std::nullopt;
}

Failure tray::set_native_tooltip(const std::string& tray_id, const std::string& tooltip) {
    NOTIFYICONDATAW data = icon_data(trays().trays.at(tray_id));
    set_tip(data, tooltip);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return "cannot change the tray's tooltip";
    return std::nullopt;
}

Failure tray::set_native_item_text(const std::string& tray_id, std::size_t item_index,
                                   const TrayItem& item) {
    std::wstring wide = win32::to_wide(item.text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    if (!SetMenuItemInfoW(trays().trays.at(tray_id).menu,
                          kFirstCommand + static_cast<UINT>(item_index), FALSE, &info)) {
        return last_error_failure("cannot change the menu item " + item.id);
    }
    return std::nullopt;
}

// A share on Windows names its monitor, so the host never guesses one and has nothing to notify.
void shell_notify(const Notice&) {}

void shell_withdraw_notice(const std::string&) {}

}  // namespace zeb
