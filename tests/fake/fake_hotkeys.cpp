/*
 * Plays the platform's hotkey service against the shared world: registrations change its lists,
 * and handlers are stored there for the test to fire later. Calls that register, unregister or add
 * a shortcut are recorded before they take effect, so failed ones are recorded too.
 */
#include <algorithm>
#include <string>

#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/hotkeys.h"

namespace zeb {

using fake::lock_world;
using fake::record;
using fake::world_unlocked;

namespace {

std::string describe(const Hotkey& hotkey) {
    return fake::hotkey_text(hotkey);
}

}  // namespace

void hotkeys_set_handler(std::function<void(const Hotkey&, KeyEvent)> handler) {
    auto lock = lock_world();
    world_unlocked().hotkey_handler = std::move(handler);
}

Failure hotkeys_register(const Hotkey& hotkey, HotkeyReach reach, const DesktopShortcutName& name) {
    record("hotkey_register " + describe(hotkey));
    // The hook is copied under the lock and run after the inner scope releases it, so a hook that
    // blocks holds up this registration but not other threads using the world.
    std::function<void(const Hotkey&)> hook;
    {
        auto lock = lock_world();
        hook = world_unlocked().on_hotkey_register;
    }
    if (hook) hook(hotkey);
    auto lock = lock_world();
    auto& world = world_unlocked();
    // Checked after the hook has run, so a refusal the hook itself scripts still counts.
    if (std::ranges::find(world.refused_hotkeys, hotkey) != world.refused_hotkeys.end()) {
        return world.refused_hotkey_text;
    }
    // Nothing filters duplicates: a hotkey registered twice is listed twice, and each unregister
    // removes one of them.
    world.hotkeys.push_back(hotkey);
    world.hotkey_reach[fake::hotkey_text(hotkey)] = reach;
    world.hotkey_names[fake::hotkey_text(hotkey)] = name;
    return std::nullopt;
}

Failure hotkeys_unregister(const Hotkey& hotkey) {
    record("hotkey_unregister " + describe(hotkey));
    auto lock = lock_world();
    auto& hotkeys = world_unlocked().hotkeys;
    auto it = std::ranges::find(hotkeys, hotkey);
    if (it == hotkeys.end()) return "not registered";
    hotkeys.erase(it);
    return std::nullopt;
}

void hotkeys_add_desktop_shortcut(const DesktopShortcutName& name, const Hotkey& hotkey,
                                  std::function<void()> on_press) {
    record("desktop_shortcut " + name.id + " " + describe(hotkey) + " " + name.description);
    auto lock = lock_world();
    // A second shortcut with the same id replaces the first one's callback.
    world_unlocked().desktop_shortcuts[name.id] = std::move(on_press);
}

// Answers from the scripted list alone; adding a desktop shortcut does not put its hotkey there.
bool hotkeys_bound_by_desktop(const Hotkey& hotkey) {
    auto lock = lock_world();
    return std::ranges::find(world_unlocked().desktop_bound_hotkeys, hotkey) !=
           world_unlocked().desktop_bound_hotkeys.end();
}

void hotkeys_set_binding_handler(std::function<void(const DesktopBinding&)> handler) {
    auto lock = lock_world();
    world_unlocked().binding_handler = std::move(handler);
}

void hotkeys_set_limited_handler(std::function<void(const std::string&)> handler) {
    auto lock = lock_world();
    world_unlocked().hotkeys_limited_handler = std::move(handler);
}

}  // namespace zeb
