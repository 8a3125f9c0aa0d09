/*
 * Rebuilds the set of system shortcuts from the key map and tells which action a shortcut stands
 * for. A rebuild empties the `registered` map and refills it with the shortcuts the system
 * accepted, and lookups read that same map under its mutex, so they never see a half-built one.
 * Code that takes these mutexes in another order could deadlock with a rebuild.
 */
#include "host/shortcut_registration.h"

#include <mutex>
#include <string>

#include "host/log.h"
#include "host/shortcut_parse.h"

namespace zeb {

namespace {

std::string replace_meta(std::string text) {
    const std::string from = "Meta";
    const std::string to = "Super";
    // "Meta+Shift+D" becomes "Super+Shift+D"; the search then resumes at position 5, behind the
    // inserted word.
    for (auto pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The desktop's service reports later what it bound: "ok" would claim what is not known yet.
std::string outcome_text(const Failure& failure, const Hotkey& hotkey) {
    if (failure) return *failure;
    return hotkeys_bound_by_desktop(hotkey) ? "handed to the desktop's shortcut service" : "ok";
}

bool drawing_on(const HostState& state) {
    std::lock_guard lock(state.draw->mutex);
    return state.draw->value.on;
}

// Only the toggle must work whatever window has the focus.
Failure register_action(const std::string& action, const Hotkey& hotkey) {
    if (action != "toggle") return hotkeys_register(hotkey, HotkeyReach::while_drawing);
    return hotkeys_register(hotkey, HotkeyReach::desktop, {action, kToggleDescription});
}

}  // namespace

void register_shortcuts(const HostState& state) {
    std::lock_guard registered_lock(state.registered->mutex);
    auto& registered = state.registered->value;
    // Unregistering needs the stored hotkeys, so the map is cleared only afterwards.
    for (const auto& [id, entry] : registered) {
        (void)hotkeys_unregister(entry.hotkey);
        write_log("shortcut " + entry.action + " unregistered");
    }
    registered.clear();
    std::lock_guard keys_lock(state.keys->mutex);
    const bool on = drawing_on(state);
    for (const auto& [action, shortcut] : state.keys->value) {
        if (!on && action != "toggle") continue;
        auto hotkey = parse_shortcut(replace_meta(shortcut));
        if (!hotkey) {
            write_log("shortcut " + action + " = " + shortcut + ": cannot parse");
            continue;
        }
        auto failure = register_action(action, *hotkey);
        write_log("shortcut " + action + " = " + shortcut + " -> " +
                  outcome_text(failure, *hotkey));
        // A refused shortcut stays out of the map: registered_action gives none for it, and the
        // next rebuild does not unregister it.
        if (!failure) registered[hotkey_id(*hotkey)] = RegisteredShortcut{action, *hotkey};
    }
}

// Returns a copy made under the lock, so a later rebuild cannot invalidate it.
std::optional<std::string> registered_action(const HostState& state, const Hotkey& hotkey) {
    std::lock_guard lock(state.registered->mutex);
    auto it = state.registered->value.find(hotkey_id(hotkey));
    if (it == state.registered->value.end()) return std::nullopt;
    return it->second.action;
}

}  // namespace zeb
