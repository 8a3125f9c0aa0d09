/*
 * Holds the single world that the fake facilities and the tests share, and lets a test act as the
 * platform. State is read and changed under one lock. The functions that simulate an event copy
 * the installed handler under that lock, release it, and then call the copy on the test's own
 * thread, so the handler has run by the time they return. An event with no handler, or for an
 * unknown window, notice or shortcut, does nothing; only a page command answers with a failure.
 */
#include <utility>

#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"

namespace zeb::fake {

namespace {
// Recursive, so a thread already holding the lock can call a helper such as record, which locks
// again, without deadlocking.
std::recursive_mutex world_mutex;
World the_world;
}  // namespace

std::unique_lock<std::recursive_mutex> lock_world() {
    return std::unique_lock<std::recursive_mutex>(world_mutex);
}

// Takes no lock itself: the caller must hold the one from lock_world for as long as it uses the
// reference.
World& world_unlocked() {
    return the_world;
}

void record(std::string call) {
    auto lock = lock_world();
    the_world.calls.push_back(std::move(call));
}

void reset() {
    auto lock = lock_world();
    // Drops the installed handlers along with the calls and scripted answers, so code under test
    // must install its handlers after the reset.
    the_world = World{};
}

void with_world(const std::function<void(World&)>& f) {
    auto lock = lock_world();
    f(the_world);
}

// Returns a copy, so the test can go through it while other threads go on recording.
std::vector<std::string> calls() {
    auto lock = lock_world();
    return the_world.calls;
}

void clear_calls() {
    auto lock = lock_world();
    the_world.calls.clear();
}

std::vector<std::string> scripts(const std::string& label) {
    auto lock = lock_world();
    auto it = the_world.windows.find(label);
    return it == the_world.windows.end() ? std::vector<std::string>{} : it->second.scripts;
}

std::optional<Window> window(const std::string& label) {
    auto lock = lock_world();
    auto it = the_world.windows.find(label);
    if (it == the_world.windows.end()) return std::nullopt;
    return it->second;
}

void finish_load(const std::string& label) {
    // Declared outside the locked scope so that the copy outlives the lock. Calling it under the
    // lock would make other threads wait for the handler, and could deadlock if the handler waited
    // for one of them.
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        auto it = the_world.windows.find(label);
        if (it != the_world.windows.end()) handler = it->second.options.on_page_loaded;
    }
    if (handler) handler(label);
}

void lose_page(const std::string& label) {
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        auto it = the_world.windows.find(label);
        if (it != the_world.windows.end()) handler = it->second.options.on_page_lost;
    }
    if (handler) handler(label);
}

CommandReply command(const std::string& label, const std::string& name,
                     const nlohmann::json& args) {
    CommandHandler handler;
    {
        auto lock = lock_world();
        handler = the_world.command_handler;
    }
    if (!handler) return CommandReply::fail("no command handler");
    // The arguments are turned into JSON text, because the handler takes text and parses it
    // itself.
    return handler(label, name, args.dump());
}

// Passes on just the one event given, without looking the hotkey up in the world's list.
void press(const Hotkey& hotkey, KeyEvent event) {
    std::function<void(const Hotkey&, KeyEvent)> handler;
    {
        auto lock = lock_world();
        handler = the_world.hotkey_handler;
    }
    if (handler) handler(hotkey, event);
}

std::string hotkey_text(const Hotkey& hotkey) {
    // Also the key of the reach and name maps, so a change of format affects both those lookups
    // and the recorded calls: modifiers 5 with code KeyZ gives "5 KeyZ".
    return std::to_string(hotkey.modifiers) + " " + hotkey.code;
}

void press_desktop_shortcut(const std::string& id) {
    std::function<void()> on_press;
    {
        auto lock = lock_world();
        auto it = the_world.desktop_shortcuts.find(id);
        if (it != the_world.desktop_shortcuts.end()) on_press = it->second;
    }
    if (on_press) on_press();
}

void limit_hotkeys(const std::string& why) {
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        handler = the_world.hotkeys_limited_handler;
    }
    if (handler) handler(why);
}

void report_placement(const std::string& label, const ScreenRect& frame, const ScreenRect& asked) {
    std::function<void(const std::string&, const ScreenRect&, const ScreenRect&)> handler;
    {
        auto lock = lock_world();
        auto it = the_world.windows.find(label);
        if (it != the_world.windows.end()) handler = it->second.options.on_placed;
    }
    if (handler) handler(label, frame, asked);
}

void report_binding(const DesktopBinding& binding) {
    std::function<void(const DesktopBinding&)> handler;
    {
        auto lock = lock_world();
        handler = the_world.binding_handler;
    }
    if (handler) handler(binding);
}

void choose_menu(const std::string& item_id) {
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        // Without a tray the handler stays empty, and the choice is dropped.
        if (the_world.tray) handler = the_world.tray->options.on_menu;
    }
    if (handler) handler(item_id);
}

void choose_notice_action(const std::string& notice_id, const std::string& action_id) {
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        auto it = the_world.notices.find(notice_id);
        // The notice stays in the world after its action is chosen; nothing here removes it.
        if (it != the_world.notices.end()) handler = it->second.on_action;
    }
    if (handler) handler(action_id);
}

void hide_tray(const std::string& why) {
    std::function<void(const std::string&)> handler;
    {
        auto lock = lock_world();
        if (the_world.tray) handler = the_world.tray->options.on_unseen;
    }
    if (handler) handler(why);
}

}  // namespace zeb::fake
