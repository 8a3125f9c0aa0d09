// System-wide shortcuts as passive key grabs on the root window, over the private XCB
// connection. Grabbing needs no GTK loop, so a thread may register while the loop thread waits
// for it; a small thread of our own reads the key events and hands them to the loop thread.
//
// In a Wayland session grabs fire only while an X11 window has the focus. There the shortcuts
// that reach the desktop go to the GlobalShortcuts portal when the desktop has one, each under
// its own name (else they stay grabs, and the limit is reported once), and the drawing keys are
// no grabs at all: they are the overlay's own key events, as the overlay holds the focus while
// drawing.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/common/hotkey_delivery.h"
#include "platform/common/loop_tasks.h"
#include "platform/hotkeys.h"
#include "platform/linux/key_codes.h"
#include "platform/linux/portal_shortcuts.h"
#include "platform/linux/window_keys.h"
#include "platform/linux/x11_connection.h"
#include "platform/system.h"

namespace zeb {

namespace {

constexpr uint8_t kBadAccess = 10;
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr uint16_t kShortcutModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// A grab holds for one exact set of modifiers: grab also with CapsLock and NumLock on.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, kNumLock, XCB_MOD_MASK_LOCK | kNumLock};

using Grab = std::pair<xcb_keycode_t, uint16_t>;  // key code, modifier mask

struct Hotkeys {
    std::mutex mutex;
    std::map<Grab, Hotkey> grabs;
    std::map<xcb_keycode_t, Hotkey> pressed;  // what a release of the key code ends
    std::map<Grab, Hotkey> window_keys;       // Wayland: keys of our focused windows
    std::map<xcb_keycode_t, Hotkey> window_pressed;
    std::vector<Hotkey> portal_hotkeys;         // registered now through the portal
    std::optional<std::string> portal_failure;  // once set, grabs serve the desktop instead
    std::function<void(const std::string&)> limited_handler;
    std::function<void(const DesktopBinding&)> binding_handler;
    bool limit_reported = false;
    std::vector<xcb_keysym_t> keymap;  // empty: to be read
    xcb_keycode_t min_keycode = 0;
    uint8_t keysyms_per_keycode = 0;
    bool reader_started = false;
};

Hotkeys& hotkeys() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Hotkeys;
    return *instance;
}

uint16_t x11_modifiers(uint32_t modifiers) {
    uint16_t mask = 0;
    if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & kModCtrl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModSuper) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Reads the keyboard mapping when it is not known; the caller holds the mutex.
void read_keymap(Hotkeys& h, const x11::Connection& c) {
    if (!h.keymap.empty()) return;
    const xcb_setup_t* setup = xcb_get_setup(c.connection);
    auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* reply = xcb_get_keyboard_mapping_reply(
        c.connection, xcb_get_keyboard_mapping(c.connection, setup->min_keycode, count), nullptr);
    if (!reply) return;
    xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    h.keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    h.min_keycode = setup->min_keycode;
    h.keysyms_per_keycode = reply->keysyms_per_keycode;
    std::free(reply);
}

// The first key code that carries the keysym at any level; the caller holds the mutex.
std::optional<xcb_keycode_t> keycode_for(const Hotkeys& h, uint32_t keysym) {
    if (h.keysyms_per_keycode == 0) return std::nullopt;
    for (size_t i = 0; i < h.keymap.size(); ++i) {
        if (h.keymap[i] == keysym) {
            return static_cast<xcb_keycode_t>(h.min_keycode + i / h.keysyms_per_keycode);
        }
    }
    return std::nullopt;
}

// The hotkey a key event of the table's keys starts or ends; the caller holds the mutex.
std::optional<Hotkey> match_key(const std::map<Grab, Hotkey>& keys,
                                std::map<xcb_keycode_t, Hotkey>& pressed, xcb_keycode_t keycode,
                                uint16_t state, KeyEvent event) {
    if (event == KeyEvent::pressed) {
        auto it = keys.find({keycode, uint16_t(state & kShortcutModifiers)});
        if (it == keys.end()) return std::nullopt;
        return pressed[keycode] = it->second;
    }
    auto it = pressed.find(keycode);
    if (it == pressed.end()) return std::nullopt;
    // The modifiers may be up already: a release ends what the key's press started.
    Hotkey hotkey = it->second;
    pressed.erase(it);
    return hotkey;
}

void on_key(const xcb_key_press_event_t& key, KeyEvent event) {
    auto& h = hotkeys();
    std::optional<Hotkey> hotkey;
    {
        std::lock_guard lock(h.mutex);
        hotkey = match_key(h.grabs, h.pressed, key.detail, key.state, event);
    }
    if (hotkey) deliver_hotkey(*hotkey, event);
}

// Says once, on the loop thread, that the desktop's shortcuts reach only X11 windows.
void report_limit(const std::string& why) {
    auto& h = hotkeys();
    {
        std::lock_guard lock(h.mutex);
        if (h.limit_reported) return;
        h.limit_reported = true;
    }
    loop::post_to_loop([why] {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(hotkeys().mutex);
            handler = hotkeys().limited_handler;
        }
        if (handler) handler(why);
    });
}

void read_events(x11::Connection c) {
    while (xcb_generic_event_t* event = xcb_wait_for_event(c.connection)) {
        switch (event->response_type & 0x7f) {
            case XCB_KEY_PRESS:
                on_key(*reinterpret_cast<xcb_key_press_event_t*>(event), KeyEvent::pressed);
                break;
            case XCB_KEY_RELEASE:
                on_key(*reinterpret_cast<xcb_key_press_event_t*>(event), KeyEvent::released);
                break;
            case XCB_MAPPING_NOTIFY: {
                std::lock_guard lock(hotkeys().mutex);
                hotkeys().keymap.clear();
                break;
            }
            default:
                break;
        }
        std::free(event);
    }
}

void ungrab(const x11::Connection& c, Grab grab) {
    for (uint16_t locks : kLockVariants) {
        xcb_ungrab_key(c.connection, grab.first, c.root, grab.second | locks);
    }
    xcb_flush(c.connection);
}

// Grabs all lock variants or none; the caller holds the mutex.
Failure grab_key(const x11::Connection& c, Grab grab) {
    xcb_void_cookie_t cookies[std::size(kLockVariants)];
    for (size_t i = 0; i < std::size(kLockVariants); ++i) {
        cookies[i] = xcb_grab_key_checked(c.connection, 1, c.root, grab.second | kLockVariants[i],
                                          grab.first, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    Failure failure;
    for (auto cookie : cookies) {
        xcb_generic_error_t* error = xcb_request_check(c.connection, cookie);
        if (error && !failure) {
            failure = error->error_code == kBadAccess
                          ? "the shortcut is already taken by another program"
                          : "the X server refused the shortcut (error " +
                                std::to_string(error->error_code) + ")";
        }
        std::free(error);
    }
    if (failure) ungrab(c, grab);
    return failure;
}

}  // namespace

namespace {

// The key code and modifiers of the hotkey; the caller holds the mutex.
Expected<Grab> grab_for(Hotkeys& h, const x11::Connection& c, const Hotkey& hotkey) {
    auto keysym = x11::keysym_for_code(hotkey.code);
    if (!keysym) return Expected<Grab>::fail("no X11 key for the code " + hotkey.code);
    read_keymap(h, c);
    auto keycode = keycode_for(h, *keysym);
    if (!keycode) return Expected<Grab>::fail("the keyboard has no key for " + hotkey.code);
    return Expected<Grab>::ok(Grab{*keycode, x11_modifiers(hotkey.modifiers)});
}

Failure grab_hotkey(const Hotkey& hotkey) {
    auto c = x11::connection();
    if (!c) return "cannot open the X11 display";
    auto& h = hotkeys();
    std::lock_guard lock(h.mutex);
    auto grab = grab_for(h, *c, hotkey);
    if (!grab) return grab.error;
    if (auto failure = grab_key(*c, *grab.value)) return failure;
    h.grabs[*grab.value] = hotkey;
    if (!h.reader_started) {
        h.reader_started = true;
        std::thread(read_events, *c).detach();
    }
    return std::nullopt;
}

// Wayland: the key reaches us as a key event of the focused overlay.
Failure add_window_key(const Hotkey& hotkey) {
    auto c = x11::connection();
    if (!c) return "cannot open the X11 display";
    auto& h = hotkeys();
    std::lock_guard lock(h.mutex);
    auto grab = grab_for(h, *c, hotkey);
    if (!grab) return grab.error;
    h.window_keys[*grab.value] = hotkey;
    return std::nullopt;
}

// The portal gave up on the shortcuts: the grabs take over, and the limit is said.
void portal_failed(const std::string& why) {
    std::vector<Hotkey> registered;
    {
        std::lock_guard lock(hotkeys().mutex);
        hotkeys().portal_failure = why;
        registered.swap(hotkeys().portal_hotkeys);
    }
    for (const auto& hotkey : registered) (void)grab_hotkey(hotkey);
    report_limit(why);
}

// Hands what the desktop bound to the loop thread.
void portal_bound(const DesktopBinding& binding) {
    loop::post_to_loop([binding] {
        std::function<void(const DesktopBinding&)> handler;
        {
            std::lock_guard lock(hotkeys().mutex);
            handler = hotkeys().binding_handler;
        }
        if (handler) handler(binding);
    });
}

Failure register_with_portal(const Hotkey& hotkey, const DesktopShortcutName& name) {
    bool portal_failed_before = false;
    {
        std::lock_guard lock(hotkeys().mutex);
        portal_failed_before = hotkeys().portal_failure.has_value();
    }
    if (portal_failed_before) return grab_hotkey(hotkey);
    if (auto why = portal::unavailable()) {
        report_limit(*why);
        return grab_hotkey(hotkey);
    }
    if (name.id.empty()) return "the desktop's shortcut service needs a name for the shortcut";
    {
        std::lock_guard lock(hotkeys().mutex);
        hotkeys().portal_hotkeys.push_back(hotkey);
    }
    portal::bind({name, hotkey, [hotkey](KeyEvent event) { deliver_hotkey(hotkey, event); }},
                 {portal_failed, portal_bound});
    return std::nullopt;
}

// Whether the hotkey was registered through the portal; forgets it. The portal keeps its
// binding, so registering it again needs no new confirmation by the user.
bool forget_portal_hotkey(const Hotkey& hotkey) {
    auto& h = hotkeys();
    std::lock_guard lock(h.mutex);
    auto it = std::ranges::find(h.portal_hotkeys, hotkey);
    if (it == h.portal_hotkeys.end()) return false;
    h.portal_hotkeys.erase(it);
    return true;
}

}  // namespace

Failure hotkeys_register(const Hotkey& hotkey, HotkeyReach reach, const DesktopShortcutName& name) {
    if (!system_wayland_session()) return grab_hotkey(hotkey);
    if (reach == HotkeyReach::while_drawing) return add_window_key(hotkey);
    return register_with_portal(hotkey, name);
}

void hotkeys_add_desktop_shortcut(const DesktopShortcutName& name, const Hotkey& hotkey,
                                  std::function<void()> on_press) {
    if (!system_wayland_session()) return;
    portal::add_shortcut({name, hotkey, [on_press = std::move(on_press)](KeyEvent event) {
                              if (event == KeyEvent::pressed) loop::post_to_loop(on_press);
                          }});
}

bool hotkeys_bound_by_desktop(const Hotkey& hotkey) {
    std::lock_guard lock(hotkeys().mutex);
    return std::ranges::find(hotkeys().portal_hotkeys, hotkey) != hotkeys().portal_hotkeys.end();
}

void hotkeys_set_binding_handler(std::function<void(const DesktopBinding&)> handler) {
    std::lock_guard lock(hotkeys().mutex);
    hotkeys().binding_handler = std::move(handler);
}

void hotkeys_set_limited_handler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(hotkeys().mutex);
    hotkeys().limited_handler = std::move(handler);
}

namespace gtk {

bool window_key(uint8_t keycode, uint16_t state, KeyEvent event) {
    auto& h = hotkeys();
    std::optional<Hotkey> hotkey;
    {
        std::lock_guard lock(h.mutex);
        hotkey = match_key(h.window_keys, h.window_pressed, keycode, state, event);
    }
    if (hotkey) deliver_hotkey(*hotkey, event);
    return hotkey.has_value();
}

}  // namespace gtk

Failure hotkeys_unregister(const Hotkey& hotkey) {
    if (forget_portal_hotkey(hotkey)) return std::nullopt;
    auto c = x11::connection();
    if (!c) return "cannot open the X11 display";
    auto& h = hotkeys();
    std::lock_guard lock(h.mutex);
    for (auto it = h.grabs.begin(); it != h.grabs.end(); ++it) {
        if (it->second == hotkey) {
            ungrab(*c, it->first);
            h.grabs.erase(it);
            return std::nullopt;
        }
    }
    for (auto it = h.window_keys.begin(); it != h.window_keys.end(); ++it) {
        if (it->second == hotkey) {
            h.window_keys.erase(it);
            return std::nullopt;
        }
    }
    return "the shortcut is not registered";
}

}  // namespace zeb
