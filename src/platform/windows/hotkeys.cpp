// System-wide shortcuts through RegisterHotKey, on a thread of their own with a message loop:
// registering never waits for the event loop, so a thread may register while the loop thread
// waits for it. Presses are handed to the loop thread. Windows reports presses only; a release
// is reported when the key is seen up again, polled while it is held.

#include <windows.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/common/hotkey_delivery.h"
#include "platform/hotkeys.h"
#include "platform/system.h"
#include "platform/windows/key_codes.h"

namespace zeb {

namespace {

constexpr UINT kRequest = WM_APP + 3;
constexpr UINT kReleasePollMs = 15;

struct Request {
    bool add = true;
    Hotkey hotkey;
    UINT virtual_key = 0;
    std::promise<Failure> done;
};

struct Held {
    Hotkey hotkey;
    UINT virtual_key = 0;
};

struct Hotkeys {
    std::mutex mutex;
    DWORD thread_id = 0;  // 0: not started
    // The hotkey thread's own.
    std::map<int, std::pair<Hotkey, UINT>> registered;  // id → shortcut, virtual key
    int next_id = 1;
    std::optional<Held> held;
    UINT_PTR release_timer = 0;
};

Hotkeys& hotkeys() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Hotkeys;
    return *instance;
}

UINT win32_modifiers(uint32_t modifiers) {
    UINT mask = MOD_NOREPEAT;
    if (modifiers & kModAlt) mask |= MOD_ALT;
    if (modifiers & kModCtrl) mask |= MOD_CONTROL;
    if (modifiers & kModShift) mask |= MOD_SHIFT;
    if (modifiers & kModSuper) mask |= MOD_WIN;
    return mask;
}

// On the hotkey thread.
Failure add(Hotkeys& h, const Request& request) {
    int id = h.next_id++;
    if (!RegisterHotKey(nullptr, id, win32_modifiers(request.hotkey.modifiers),
                        request.virtual_key)) {
        DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
            return "the shortcut is already taken by another program";
        }
        return system_error_text(static_cast<int>(error));
    }
    h.registered[id] = {request.hotkey, request.virtual_key};
    return std::nullopt;
}

// On the hotkey thread.
Failure remove(Hotkeys& h, const Request& request) {
    for (auto it = h.registered.begin(); it != h.registered.end(); ++it) {
        if (it->second.first == request.hotkey) {
            UnregisterHotKey(nullptr, it->first);
            h.registered.erase(it);
            return std::nullopt;
        }
    }
    return "the shortcut is not registered";
}

// On the hotkey thread.
void on_hotkey(Hotkeys& h, int id) {
    auto it = h.registered.find(id);
    if (it == h.registered.end()) return;
    if (h.held) deliver_hotkey(h.held->hotkey, KeyEvent::released);
    h.held = Held{it->second.first, it->second.second};
    deliver_hotkey(h.held->hotkey, KeyEvent::pressed);
    if (!h.release_timer) h.release_timer = SetTimer(nullptr, 0, kReleasePollMs, nullptr);
}

// On the hotkey thread.
void poll_release(Hotkeys& h) {
    if (h.held && (GetAsyncKeyState(static_cast<int>(h.held->virtual_key)) & 0x8000)) return;
    if (h.held) deliver_hotkey(h.held->hotkey, KeyEvent::released);
    h.held.reset();
    KillTimer(nullptr, h.release_timer);
    h.release_timer = 0;
}

void run_thread(std::promise<DWORD> ready) {
    MSG message{};
    // The first call gives the thread its message queue, which requests are posted to.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    ready.set_value(GetCurrentThreadId());
    auto& h = hotkeys();
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kRequest) {
            auto* request = reinterpret_cast<Request*>(message.lParam);
            request->done.set_value(request->add ? add(h, *request) : remove(h, *request));
        } else if (message.message == WM_HOTKEY) {
            on_hotkey(h, static_cast<int>(message.wParam));
        } else if (message.message == WM_TIMER && message.hwnd == nullptr) {
            poll_release(h);
        }
    }
}

// The hotkey thread's id, starting it on first use; 0 when it cannot start.
DWORD hotkey_thread() {
    auto& h = hotkeys();
    std::lock_guard lock(h.mutex);
    if (h.thread_id) return h.thread_id;
    std::promise<DWORD> ready;
    auto started = ready.get_future();
    try {
        std::thread(run_thread, std::move(ready)).detach();
    } catch (const std::system_error&) {
        return 0;
    }
    h.thread_id = started.get();
    return h.thread_id;
}

Failure ask(bool add, const Hotkey& hotkey, UINT virtual_key) {
    DWORD thread = hotkey_thread();
    if (!thread) return "cannot start the shortcut thread";
    Request request{add, hotkey, virtual_key, {}};
    auto done = request.done.get_future();
    if (!PostThreadMessageW(thread, kRequest, 0, reinterpret_cast<LPARAM>(&request))) {
        return system_error_text(static_cast<int>(GetLastError()));
    }
    return done.get();
}

}  // namespace

// RegisterHotKey reaches the whole desktop, for every shortcut alike.
Failure hotkeys_register(const Hotkey& hotkey, HotkeyReach, const DesktopShortcutName&) {
    auto virtual_key = win32::virtual_key_for_code(hotkey.code);
    if (!virtual_key) return "no Windows key for the code " + hotkey.code;
    return ask(true, hotkey, *virtual_key);
}

Failure hotkeys_unregister(const Hotkey& hotkey) {
    return ask(false, hotkey, 0);
}

// Windows shortcuts are never limited to some windows: the handler is never called.
void hotkeys_set_limited_handler(std::function<void(const std::string&)>) {}

// RegisterHotKey is the program's own grab: no desktop service decides the keys.
bool hotkeys_bound_by_desktop(const Hotkey&) {
    return false;
}

void hotkeys_set_binding_handler(std::function<void(const DesktopBinding&)>) {}

// RegisterHotKey reaches the whole desktop: there is no separate service to bind with.
void hotkeys_add_desktop_shortcut(const DesktopShortcutName&, const Hotkey&,
                                  std::function<void()>) {}

}  // namespace zeb
