#pragma once

// A recording stand-in for every platform facility. Tests script what the platform answers and
// read back, in order, every call the code under test made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace zeb::fake {

struct Window {
    WindowOptions options;
    PhysicalPosition position;
    PhysicalSize size;
    double scale = 1.0;
    bool visible = false;
    bool click_through = false;
    std::vector<std::string> scripts;  // evaluated scripts, in order
};

struct Tray {
    TrayOptions options;
    std::string tooltip;
    std::map<std::string, std::string> item_texts;
};

struct World {
    // Recorded calls, oldest first, as "name arg arg…".
    std::vector<std::string> calls;
    std::map<std::string, Window> windows;
    std::optional<Tray> tray;
    std::map<std::string, Notice> notices;                         // shown now, by id
    std::vector<Hotkey> hotkeys;                                   // registered now
    std::map<std::string, HotkeyReach> hotkey_reach;               // by hotkey_text, last asked
    std::map<std::string, DesktopShortcutName> hotkey_names;       // by hotkey_text, last asked
    std::map<std::string, std::filesystem::path> browser_entries;  // browser name → manifest
    std::optional<FoundRegistration> machine_registration;         // an installer's, for all users
    std::optional<int> exit_code;                                  // the last exit request
    std::map<std::filesystem::path, std::string> files;            // written by system_write_file

    // Scripted answers.
    std::vector<Monitor> monitors;
    std::map<int64_t, ScreenRect> foreign_windows;  // id → frame
    std::set<int64_t> minimised_windows;
    std::optional<ScreenPoint> pointer;        // none: the pointer's position cannot be read
    Failure window_creation_failure;           // every creation fails with it while set
    std::optional<double> scale_factor = 1.0;  // of new windows; none: unreadable
    // Areas of the desktop with a scale of their own, as monitors of another DPI: a window whose
    // top-left corner is moved into one takes its scale, and its size follows.
    std::vector<std::pair<ScreenRect, double>> scaled_areas;
    bool size_unreadable = false;
    bool position_unreadable = false;
    Failure tray_failure;
    std::vector<Hotkey> refused_hotkeys;  // registering them fails
    // Called at the start of every registration, outside the world lock: lets a test hold a
    // registration in flight, as a slow display server would. Registration never waits for the
    // event loop, so the hook must not wait for a thread that waits for the registration.
    std::function<void(const Hotkey&)> on_hotkey_register;
    // Called at the start of every script evaluation, outside the world lock: lets a test pause
    // a thread at that point.
    std::function<void(const std::string& label, const std::string& script)> on_eval;
    std::string refused_hotkey_text = "shortcut already taken";
    std::vector<Hotkey> desktop_bound_hotkeys;  // handed to the desktop's shortcut service
    Failure append_failure;
    Failure create_dirs_failure;
    Failure write_failure;
    Failure build_failure;                       // shell_build fails with it
    std::optional<std::string> failing_browser;  // registration of this browser fails
    // What the platform finds to register for, and where it looks to unregister.
    std::vector<Browser> browsers = {{.name = "Chrome"}, {.name = "Edge"}, {.name = "Chromium"}};
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> temp_dir;
    Expected<std::filesystem::path> user_data_dir = Expected<std::filesystem::path>::fail("unset");
    Expected<std::string> executable_path = Expected<std::string>::ok("/opt/zeb/zeb-overlay");
    uint32_t process_id = 4242;
    int64_t now_ms = 1700000000000;

    // Installed by the code under test.
    CommandHandler command_handler;
    std::function<void(const Hotkey&, KeyEvent)> hotkey_handler;
    std::function<void(const std::string& why)> hotkeys_limited_handler;
    std::function<void(const DesktopBinding&)> binding_handler;
    std::map<std::string, std::function<void()>> desktop_shortcuts;  // by id
    std::optional<ShellConfig> config;
};

// Starts a fresh world; call at the start of every test.
void reset();
// Runs f with the world locked; keep f short and do not call platform functions from it.
void with_world(const std::function<void(World&)>& f);
std::vector<std::string> calls();
void clear_calls();
// Scripts evaluated in the window, in order.
std::vector<std::string> scripts(const std::string& label);
std::optional<Window> window(const std::string& label);
// Reports that the window's page has finished loading, as the shell would.
void finish_load(const std::string& label);
// Reports that the window's page has lost its process, as the shell would before reloading it.
void lose_page(const std::string& label);
// Sends a page command from the window, as a page script would.
CommandReply command(const std::string& label, const std::string& name, const nlohmann::json& args);
// Presses (and releases) a registered shortcut.
void press(const Hotkey& hotkey, KeyEvent event = KeyEvent::pressed);
// "MODIFIERS CODE", as the recorded hotkey calls name a hotkey.
std::string hotkey_text(const Hotkey& hotkey);
// Presses a shortcut bound through the desktop's own service.
void press_desktop_shortcut(const std::string& id);
// Reports, as the platform would, that desktop-wide shortcuts reach only X11 windows.
void limit_hotkeys(const std::string& why);
// Reports, as the shell would once the window's geometry has settled, where the window lies and
// the geometry it was last asked to take.
void report_placement(const std::string& label, const ScreenRect& frame, const ScreenRect& asked);
// Reports, as the platform would, what the desktop's shortcut service bound.
void report_binding(const DesktopBinding& binding);
// Chooses a tray menu item.
void choose_menu(const std::string& item_id);
// Reports, as the platform would, that nothing on the desktop can show the tray icon.
void hide_tray(const std::string& why);
// Chooses an action of the notification shown under the id.
void choose_notice_action(const std::string& notice_id, const std::string& action_id);

}  // namespace zeb::fake
