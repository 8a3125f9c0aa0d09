// The tray icon in the notification area through Shell_NotifyIconW, with its popup menu. The
// icons belong to a hidden window of the loop thread, which receives their clicks and owns the
// menu while it is open.

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/shell.h"
#include "platform/system.h"
#include "platform/windows/loop_tasks.h"
#include "platform/windows/shell_state.h"
#include "platform/windows/wide_text.h"

namespace zeb {

namespace {

constexpr UINT kTrayCallback = WM_APP + 2;
constexpr UINT kFirstCommand = 1;

struct Tray {
    TrayOptions options;
    UINT uid = 0;
    HMENU menu = nullptr;
    std::map<std::string, UINT> commands;  // item id → menu command
};

struct Trays {
    HWND window = nullptr;                               // loop thread only
    std::map<std::string, std::unique_ptr<Tray>> trays;  // loop thread only
    UINT next_uid = 1;
    std::mutex mutex;
    std::map<std::string, std::set<std::string>> known;  // ids and item ids, for any thread
};

Trays& trays() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Trays;
    return *instance;
}

Tray* find_tray(const std::string& id) {
    auto it = trays().trays.find(id);
    return it == trays().trays.end() ? nullptr : it->second.get();
}

Failure last_error_failure(const std::string& what) {
    return what + ": " + system_error_text(static_cast<int>(GetLastError()));
}

void open_menu(Tray& tray) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes on a click elsewhere only while its owner is in the foreground.
    SetForegroundWindow(trays().window);
    UINT command = TrackPopupMenu(tray.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                  cursor.x, cursor.y, 0, trays().window, nullptr);
    PostMessageW(trays().window, WM_NULL, 0, 0);
    for (const auto& [item_id, item_command] : tray.commands) {
        if (item_command == command && tray.options.on_menu) tray.options.on_menu(item_id);
    }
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

bool add_icon(const Tray& tray) {
    NOTIFYICONDATAW data = icon_data(tray);
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = kTrayCallback;
    if (HICON icon = win32::small_app_icon()) {
        data.uFlags |= NIF_ICON;
        data.hIcon = icon;
    }
    set_tip(data, tray.options.tooltip);
    return Shell_NotifyIconW(NIM_ADD, &data);
}

// Explorer announces with this message that it has started again, without the icons it had.
UINT taskbar_created() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == taskbar_created() && message != 0) {
        for (const auto& [id, tray] : trays().trays) add_icon(*tray);
        return 0;
    }
    if (message == kTrayCallback) {
        UINT event = LOWORD(lparam);
        if (event == WM_LBUTTONUP || event == WM_RBUTTONUP || event == WM_CONTEXTMENU) {
            for (auto& [id, tray] : trays().trays) {
                if (tray->uid == wparam) {
                    open_menu(*tray);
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

Failure create_on_loop(const TrayOptions& options) {
    if (find_tray(options.id)) return "a tray icon " + options.id + " exists";
    if (!tray_window()) return last_error_failure("cannot create the tray's window");
    auto tray = std::make_unique<Tray>();
    tray->options = options;
    tray->uid = trays().next_uid++;
    tray->menu = CreatePopupMenu();
    if (!tray->menu) return last_error_failure("cannot create the tray menu");
    UINT command = kFirstCommand;
    for (const auto& item : options.items) {
        UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
        if (!AppendMenuW(tray->menu, flags, command, win32::to_wide(item.text).c_str())) {
            Failure failure = last_error_failure("cannot create the menu item " + item.id);
            DestroyMenu(tray->menu);
            return failure;
        }
        tray->commands[item.id] = command++;
    }
    if (!add_icon(*tray)) {
        DestroyMenu(tray->menu);
        return "cannot add the tray icon " + options.id + " to the notification area";
    }
    trays().trays[options.id] = std::move(tray);
    std::lock_guard lock(trays().mutex);
    auto& item_ids = trays().known[options.id];
    for (const auto& item : options.items) item_ids.insert(item.id);
    return std::nullopt;
}

// Carries the change out on the loop thread: at once with its outcome when called there,
// else handed over, failing at once only for an unknown tray icon.
template <class F>
Failure change_tray(const std::string& id, F change) {
    if (!shell_tray_exists(id)) return "no tray icon " + id;
    if (win32::on_loop_thread()) {
        Tray* tray = find_tray(id);
        return tray ? change(*tray) : Failure("no tray icon " + id);
    }
    win32::post_to_loop([id, change] {
        if (Tray* tray = find_tray(id)) (void)change(*tray);
    });
    return std::nullopt;
}

}  // namespace

namespace win32 {

Failure remove_tray_icons() {
    Failure failure;
    for (auto& [id, tray] : trays().trays) {
        NOTIFYICONDATAW data = icon_data(*tray);
        if (!Shell_NotifyIconW(NIM_DELETE, &data) && !failure) {
            failure = "cannot remove the tray icon " + id;
        }
        DestroyMenu(tray->menu);
    }
    trays().trays.clear();
    std::lock_guard lock(trays().mutex);
    trays().known.clear();
    return failure;
}

}  // namespace win32

Failure shell_tray_create(const TrayOptions& options) {
    return win32::call_on_loop<Failure>([options] { return create_on_loop(options); },
                                        "the event loop has ended");
}

bool shell_tray_exists(const std::string& tray_id) {
    std::lock_guard lock(trays().mutex);
    return trays().known.contains(tray_id);
}

Failure shell_tray_set_tooltip(const std::string& tray_id, const std::string& tooltip) {
    return change_tray(tray_id, [tooltip](Tray& tray) -> Failure {
        tray.options.tooltip = tooltip;  // also for an icon that is added again
        NOTIFYICONDATAW data = icon_data(tray);
        set_tip(data, tooltip);
        if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return "cannot change the tray's tooltip";
        return std::nullopt;
    });
}

Failure shell_tray_set_item_text(const std::string& tray_id, const std::string& item_id,
                                 const std::string& text) {
    {
        std::lock_guard lock(trays().mutex);
        auto it = trays().known.find(tray_id);
        if (it != trays().known.end() && !it->second.contains(item_id)) {
            return "no item " + item_id + " in the tray icon " + tray_id;
        }
    }
    return change_tray(tray_id, [item_id, text](Tray& tray) -> Failure {
        std::wstring wide = win32::to_wide(text);
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = wide.data();
        if (!SetMenuItemInfoW(tray.menu, tray.commands.at(item_id), FALSE, &info)) {
            return last_error_failure("cannot change the menu item " + item_id);
        }
        return std::nullopt;
    });
}

// A share on Windows names its monitor, so the host never guesses one and has nothing to notify.
void shell_notify(const Notice&) {}

void shell_withdraw_notice(const std::string&) {}

}  // namespace zeb
