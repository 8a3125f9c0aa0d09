#pragma once

// The window shell: the event loop, windows that host web views showing the embedded pages, the
// command channel from page scripts, and the tray icon. Windows are named by their label.
// Unless said otherwise every function may be called from any thread.
//
// Pages reach the command handler through window.__zebInvoke(command, args), which the shell
// defines in every page before the page's own scripts; it returns a promise of the reply.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"
#include "platform/failure.h"

namespace zeb {

// One response of the embedded page server.
struct ServedPage {
    std::string body;
    std::string content_type;
    std::string content_security_policy;  // empty: no policy header (scripts)
};

// What the shell application is built from.
struct ShellConfig {
    std::string identifier;    // reverse-domain application id
    std::string product_name;  // also the application name shown by the desktop
    std::string version;
    // Answers a request for an embedded page by its path ("/index.html"); none for unknown paths.
    std::function<std::optional<ServedPage>(const std::string& path)> serve;
    // The web views' developer tools and context menu.
    bool developer_tools = false;
    // Writes an English line to the program's log: what the platform chose, and why.
    std::function<void(const std::string& line)> log;
};

struct WindowOptions {
    std::string label;
    std::string page;  // relative name of an embedded page, "index.html"
    std::string title;
    double width = 800;  // inner size in logical units
    double height = 600;
    bool resizable = true;
    bool visible = true;
    bool transparent = false;  // window and web view
    bool decorations = true;
    bool always_on_top = false;
    bool focused = true;        // false: given the focus neither when shown nor by clicks and moves
    bool skip_taskbar = false;  // a tool window: not in the taskbar or the window switcher
    // Kept out of screen capture where the platform can, also after each show.
    bool content_protected = false;
    bool all_workspaces = false;
    // Laid exactly over a monitor or another window: the window manager is asked to keep it where
    // it is placed, over the desktop's panels too, rather than within the work area they leave.
    bool placed_exactly = false;
    std::optional<std::string> owner;  // label of the owning window
    std::string init_script;           // run in the main frame before the page's scripts
    // Called on the event-loop thread each time the page has finished loading.
    std::function<void(const std::string& label)> on_page_loaded;
    // Called on the event-loop thread when the page's process has ended (it crashed or was
    // killed). The shell then loads the page again; on_page_loaded follows once it has.
    std::function<void(const std::string& label)> on_page_lost;
    // Called on the event-loop thread once the window's geometry has settled after a change, with
    // its frame on the desktop in physical pixels (what the window manager made of the placement)
    // and the geometry the window was last asked to take, as asked: a change asked for since then
    // and still on its way to the window is not in it.
    std::function<void(const std::string& label, const ScreenRect& frame, const ScreenRect& asked)>
        on_placed;
};

struct PhysicalPosition {
    int32_t x = 0;
    int32_t y = 0;
};

struct PhysicalSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// A page command: the calling window's label, the command name and its named arguments as the
// JSON text of an object, as the page sent them. The shell leaves reading them to the handler,
// which bounds them like any other JSON from outside.
// The reply resolves the page's promise with the value or rejects it with the error text.
using CommandReply = Expected<nlohmann::json>;
using CommandHandler = std::function<CommandReply(
    const std::string& window_label, const std::string& command, const std::string& args_json)>;

struct TrayItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

struct TrayOptions {
    std::string id;
    std::string tooltip;
    std::vector<TrayItem> items;  // the menu, in order, without separators
    // Called on the event-loop thread with the id of the chosen item.
    std::function<void(const std::string& item_id)> on_menu;
    // Called at most once, on the event-loop thread, when nothing on the desktop can show the
    // icon; `why` says so in English.
    std::function<void(const std::string& why)> on_unseen;
};

struct NoticeAction {
    std::string id;
    std::string text;
};

// A desktop notification. There is one per id: showing an id again replaces the one shown.
struct Notice {
    std::string id;
    std::string summary;
    std::string body;
    std::vector<NoticeAction> actions;  // offered where the desktop's notifications have buttons
    // Called on the event-loop thread with the id of the chosen action.
    std::function<void(const std::string& action_id)> on_action;
};

// Application. Build once on the main thread, then run. Once its loop has ended a test may build
// and run the shell again, on the same thread.
Failure shell_build(const ShellConfig& config);
// Commands from pages go to this handler; set before running. Runs on the event-loop thread.
void shell_set_command_handler(CommandHandler handler);
// Runs the event loop on the calling (main) thread. on_ready runs once the loop is ready; its
// failure ends the loop at once and is returned. Otherwise returns the exit code once the loop
// has ended: through shell_exit, or when the user closed the last open window (code 0).
Expected<int> shell_run(const std::function<Failure()>& on_ready);
// Asks the loop to end with the code. Once the loop has ended, the process is already ending
// with the code it ended with, and the call does nothing.
void shell_exit(int code);
// True on the event-loop thread.
bool shell_on_loop_thread();
// Waits while much work handed to the loop and the pages is still undone (queued changes,
// scripts that the pages have not run yet), so that a producer is held back instead of piling
// work up. Call with no lock held. Returns at once on the loop thread and once the loop has ended.
void shell_wait_for_room();

// Windows. Creation waits until the window exists, also when called off the loop thread.
Failure shell_create_window(const WindowOptions& options);
bool shell_has_window(const std::string& label);
// Hands the script over to the page and returns at once; scripts run in call order.
Failure shell_eval(const std::string& label, const std::string& script);
Failure shell_hide(const std::string& label);
Failure shell_set_position(const std::string& label, PhysicalPosition position);
Failure shell_set_size(const std::string& label, PhysicalSize size);
std::optional<PhysicalPosition> shell_position(const std::string& label);
std::optional<PhysicalSize> shell_size(const std::string& label);
std::optional<double> shell_scale_factor(const std::string& label);
// Shows the window above all others without taking the focus.
Failure shell_show_topmost(const std::string& label);
// Pointer input passes through the window (true) or reaches it (false). Either way the window
// is raised above all others and kept there, without being shown or focused.
Failure shell_set_click_through(const std::string& label, bool through);
// Starts a move of the window by the mouse, as if its title bar had been grabbed.
Failure shell_start_drag(const std::string& label);

// Tray icon with the application's icon and a menu.
Failure shell_tray_create(const TrayOptions& options);
bool shell_tray_exists(const std::string& tray_id);
Failure shell_tray_set_tooltip(const std::string& tray_id, const std::string& tooltip);
Failure shell_tray_set_item_text(const std::string& tray_id, const std::string& item_id,
                                 const std::string& text);

// Desktop notifications. Both return at once; where the desktop has no notification service
// nothing is shown and nothing fails.
void shell_notify(const Notice& notice);
// Takes the notification of the id away, when one is shown.
void shell_withdraw_notice(const std::string& id);

}  // namespace zeb
