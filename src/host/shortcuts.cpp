#include "host/shortcuts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "host/draw.h"
#include "host/host_entry.h"
#include "host/log.h"
#include "host/shortcut_parse.h"
#include "platform/shell.h"

namespace zeb {

namespace {

std::string replace_meta(std::string text) {
    const std::string from = "Meta";
    const std::string to = "Super";
    for (auto pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The re-registration itself; the caller holds `registered`.
void reregister(const HostState& state, RegisteredShortcuts& registered, bool on) {
    for (const auto& [id, entry] : registered) {
        (void)hotkeys_unregister(entry.hotkey);
        write_log("shortcut " + entry.action + " unregistered");
    }
    registered.clear();
    std::lock_guard keys_lock(state.keys->mutex);
    for (const auto& [action, shortcut] : state.keys->value) {
        if (!on && action != "toggle") continue;
        auto hotkey = parse_shortcut(replace_meta(shortcut));
        if (!hotkey) {
            write_log("shortcut " + action + " = " + shortcut + ": cannot parse");
            continue;
        }
        auto failure = hotkeys_register(*hotkey);
        write_log("shortcut " + action + " = " + shortcut + " -> " + failure.value_or("ok"));
        if (!failure) registered[hotkey_id(*hotkey)] = RegisteredShortcut{action, *hotkey};
    }
}

bool has_request(const HostState& state) {
    std::lock_guard lock(state.shortcut_request->mutex);
    return state.shortcut_request->value.has_value();
}

std::optional<bool> take_request(const HostState& state) {
    std::lock_guard lock(state.shortcut_request->mutex);
    return std::exchange(state.shortcut_request->value, std::nullopt);
}

// Serves a posted request unless another thread holds `registered`; that thread then serves it
// after releasing, because every holder looks for requests once it has let go of the lock.
void serve_requests(const HostState& state) {
    while (has_request(state)) {
        std::unique_lock lock(state.registered->mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        if (auto on = take_request(state)) reregister(state, state.registered->value, *on);
    }
}

}  // namespace

void register_shortcuts(const HostState& state, bool on) {
    if (shell_on_loop_thread()) {
        // The service registers on this thread, and a holder of `registered` elsewhere may be
        // waiting for it: waiting here for `registered` could deadlock. Post the request.
        {
            std::lock_guard lock(state.shortcut_request->mutex);
            state.shortcut_request->value = on;
        }
    } else {
        std::lock_guard lock(state.registered->mutex);
        reregister(state, state.registered->value, on);
    }
    serve_requests(state);
}

void run_shortcut(const HostState& state, const Hotkey& hotkey, KeyEvent event) {
    if (event == KeyEvent::released) return;
    std::string action;
    {
        // A try-lock: a re-registration on another thread may hold `registered` while it waits
        // for this (event-loop) thread to register a shortcut. An event that arrives during a
        // re-registration is ignored, as one arriving just after it would be.
        std::unique_lock lock(state.registered->mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        auto it = state.registered->value.find(hotkey_id(hotkey));
        if (it == state.registered->value.end()) return;
        action = it->second.action;
    }
    write_log("action " + action);
    DrawState copy;
    {
        std::lock_guard lock(state.draw->mutex);
        copy = state.draw->value;
    }
    if (action == "toggle") {
        copy.on = !copy.on;
    } else if (!copy.on) {
        return;
    } else if (action == "pen") {
        copy.tool = "pen";
    } else if (action == "arrow") {
        copy.tool = "arrow";
    } else if (action == "rect") {
        copy.tool = "rect";
    } else if (action == "highlight") {
        copy.tool = "hl";
    } else if (action == "stop") {
        copy.on = false;
    } else if (action == "flip") {
        copy.head_at_start = !copy.head_at_start;
    } else if (action == "sizeUp") {
        copy.hl_size = std::min(copy.hl_size * 1.15, 0.25);
    } else if (action == "sizeDown") {
        copy.hl_size = std::max(copy.hl_size / 1.15, 0.015);
    } else if (action == "colors") {
        if (shell_has_window("toolbar")) {
            (void)shell_eval("toolbar", "window.zebTogglePalette && window.zebTogglePalette()");
        }
        return;
    } else {
        return;
    }
    set_draw(state, copy);
}

void on_shortcut(const Hotkey& hotkey, KeyEvent event) {
    if (auto state = managed_state()) run_shortcut(*state, hotkey, event);
}

}  // namespace zeb
