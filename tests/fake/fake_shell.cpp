/*
 * Answers the shell's calls from the one shared world instead of a real desktop. Requests such as
 * creating, moving or showing a window are recorded before anything can refuse them, so a test
 * sees failed attempts too, while plain queries such as shell_size leave no record. State is read
 * and changed under the world lock, but callbacks that may call back into the platform, on_ready
 * and on_eval, run with it released. A window must be created before other calls on its label
 * succeed, and the same goes for the tray.
 */
#include <string>

#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/shell.h"

namespace zeb {

using fake::lock_world;
using fake::record;
using fake::world_unlocked;

namespace {

// Runs f on the named window with the world locked; fails when there is no such window.
template <class F>
Failure on_window(const std::string& label, F f) {
    // The lock is held until f returns, so the reference f gets must not be kept. Once the window
    // is found the result is success, whatever f does; an unknown label fails without running f.
    auto lock = lock_world();
    auto& windows = world_unlocked().windows;
    auto it = windows.find(label);
    if (it == windows.end()) return "no window " + label;
    f(it->second);
    return std::nullopt;
}

// The window takes the scale of the area its top-left corner is in.
void rescale_in_area(fake::Window& w) {
    // Reads the world without locking, so the caller must hold the lock, as on_window does. A
    // window outside all the areas keeps its last scale.
    for (const auto& [area, scale] : world_unlocked().scaled_areas) {
        // The right and bottom edges are excluded: an area at x 0 with width 1920 covers 0 to
        // 1919, so a neighbour starting at 1920 does not overlap it.
        bool inside = w.position.x >= area.x && w.position.x < area.x + area.width &&
                      w.position.y >= area.y && w.position.y < area.y + area.height;
        if (!inside || scale == w.scale) continue;
        // The size must change before the scale, because the division needs the old one. Moving
        // 301 by 200 pixels from scale 1.0 to 1.5 gives 451 by 300, the fraction being cut off.
        w.size = {static_cast<uint32_t>(w.size.width * scale / w.scale),
                  static_cast<uint32_t>(w.size.height * scale / w.scale)};
        w.scale = scale;
        return;
    }
}

}  // namespace

Failure shell_build(const ShellConfig& config) {
    record("shell_build " + config.identifier);
    auto lock = lock_world();
    auto& world = world_unlocked();
    // A failed build leaves the stored config as it was.
    if (world.build_failure) return world.build_failure;
    world.config = config;
    return std::nullopt;
}

void shell_set_command_handler(CommandHandler handler) {
    auto lock = lock_world();
    world_unlocked().command_handler = std::move(handler);
}

Expected<int> shell_run(const std::function<Failure()>& on_ready) {
    record("shell_run");
    // Runs to its end on the calling thread before the exit code is read, so an exit requested
    // inside on_ready is seen below. If it fails, its failure is returned and any exit code is
    // ignored.
    if (auto failure = on_ready()) return Expected<int>::fail(*failure);
    auto lock = lock_world();
    return Expected<int>::ok(world_unlocked().exit_code.value_or(0));
}

void shell_exit(int code) {
    record("exit " + std::to_string(code));
    auto lock = lock_world();
    // Only notes the code and returns to the caller; a later request overwrites an earlier one.
    world_unlocked().exit_code = code;
}

// The fake runs no event loop of its own: every thread counts as its thread.
bool shell_on_loop_thread() {
    return true;
}

// The fake runs everything at once: there is never work waiting.
void shell_wait_for_room() {}

Failure shell_create_window(const WindowOptions& options) {
    record("create_window " + options.label);
    auto lock = lock_world();
    auto& world = world_unlocked();
    if (world.window_creation_failure) return world.window_creation_failure;
    // An owner has to exist already, so owners must be created before the windows they own.
    if (options.owner && !world.windows.contains(*options.owner))
        return "no owner " + *options.owner;
    fake::Window window;
    window.options = options;
    // An unreadable scale counts as 1.0 here. Scaled areas play no part until the window is first
    // moved.
    window.scale = world.scale_factor.value_or(1.0);
    // Options are in logical units and the stored size in physical pixels: 400 by 300 at scale 1.5
    // becomes 600 by 450.
    window.size = {static_cast<uint32_t>(options.width * window.scale),
                   static_cast<uint32_t>(options.height * window.scale)};
    window.visible = options.visible;
    // Creating a label again replaces the old window, and its evaluated scripts go with it.
    world.windows[options.label] = window;
    return std::nullopt;
}

bool shell_has_window(const std::string& label) {
    auto lock = lock_world();
    return world_unlocked().windows.contains(label);
}

Failure shell_eval(const std::string& label, const std::string& script) {
    record("eval " + label + " " + script);
    std::function<void(const std::string&, const std::string&)> hook;
    {
        auto lock = lock_world();
        // Copied out so that the hook runs unlocked: a hook that pauses this thread would
        // otherwise block every other thread that needs the world.
        hook = world_unlocked().on_eval;
    }
    if (hook) hook(label, script);
    // The window is looked up only after the hook, so during the hook the script is in the
    // recorded calls but not yet in the window's scripts.
    return on_window(label, [&](fake::Window& w) { w.scripts.push_back(script); });
}

Failure shell_hide(const std::string& label) {
    record("hide " + label);
    return on_window(label, [](fake::Window& w) { w.visible = false; });
}

Failure shell_set_position(const std::string& label, PhysicalPosition position) {
    record("set_position " + label + " " + std::to_string(position.x) + " " +
           std::to_string(position.y));
    return on_window(label, [&](fake::Window& w) {
        // The position must be stored first, since the rescaling reads it to find the area.
        w.position = position;
        rescale_in_area(w);
    });
}

Failure shell_set_size(const std::string& label, PhysicalSize size) {
    record("set_size " + label + " " + std::to_string(size.width) + " " +
           std::to_string(size.height));
    return on_window(label, [&](fake::Window& w) { w.size = size; });
}

std::optional<PhysicalPosition> shell_position(const std::string& label) {
    auto lock = lock_world();
    auto& world = world_unlocked();
    auto it = world.windows.find(label);
    // A missing window and a scripted unreadable position look the same to the caller.
    if (it == world.windows.end() || world.position_unreadable) return std::nullopt;
    return it->second.position;
}

std::optional<PhysicalSize> shell_size(const std::string& label) {
    auto lock = lock_world();
    auto& world = world_unlocked();
    auto it = world.windows.find(label);
    if (it == world.windows.end() || world.size_unreadable) return std::nullopt;
    return it->second.size;
}

std::optional<double> shell_scale_factor(const std::string& label) {
    auto lock = lock_world();
    auto& world = world_unlocked();
    auto it = world.windows.find(label);
    // An empty scale_factor makes the scale of every window unreadable, even one that took its own
    // from an area.
    if (it == world.windows.end() || !world.scale_factor) return std::nullopt;
    return it->second.scale;
}

Failure shell_show_topmost(const std::string& label) {
    record("show_topmost " + label);
    return on_window(label, [](fake::Window& w) { w.visible = true; });
}

Failure shell_set_click_through(const std::string& label, bool through) {
    record((through ? "click_through_on " : "click_through_off ") + label);
    return on_window(label, [&](fake::Window& w) { w.click_through = through; });
}

Failure shell_start_drag(const std::string& label) {
    record("start_drag " + label);
    // Nothing moves; the call is only checked for an existing window.
    return on_window(label, [](fake::Window&) {});
}

Failure shell_tray_create(const TrayOptions& options) {
    record("tray_create " + options.id);
    auto lock = lock_world();
    auto& world = world_unlocked();
    if (world.tray_failure) return world.tray_failure;
    fake::Tray tray;
    tray.options = options;
    tray.tooltip = options.tooltip;
    // Texts are kept apart from the options, so later changes leave the original items intact for
    // comparison.
    for (const auto& item : options.items) tray.item_texts[item.id] = item.text;
    // There is one tray at a time, and a new one takes the place of the old.
    world.tray = tray;
    return std::nullopt;
}

bool shell_tray_exists(const std::string& tray_id) {
    auto lock = lock_world();
    auto& tray = world_unlocked().tray;
    return tray && tray->options.id == tray_id;
}

Failure shell_tray_set_tooltip(const std::string& tray_id, const std::string& tooltip) {
    record("tray_tooltip " + tray_id + " " + tooltip);
    auto lock = lock_world();
    auto& tray = world_unlocked().tray;
    if (!tray || tray->options.id != tray_id) return "no tray " + tray_id;
    tray->tooltip = tooltip;
    return std::nullopt;
}

Failure shell_tray_set_item_text(const std::string& tray_id, const std::string& item_id,
                                 const std::string& text) {
    record("tray_item " + tray_id + " " + item_id + " " + text);
    auto lock = lock_world();
    auto& tray = world_unlocked().tray;
    // The item is checked first because the assignment below would otherwise add an unknown id as
    // a new entry.
    if (!tray || tray->options.id != tray_id || !tray->item_texts.contains(item_id)) {
        return "no item " + item_id;
    }
    tray->item_texts[item_id] = text;
    return std::nullopt;
}

void shell_notify(const Notice& notice) {
    record("notify " + notice.id + " " + notice.summary);
    auto lock = lock_world();
    // A notice with an id already shown replaces the earlier one, along with its action handler.
    world_unlocked().notices[notice.id] = notice;
}

void shell_withdraw_notice(const std::string& id) {
    record("withdraw_notice " + id);
    auto lock = lock_world();
    // Withdrawing an id that is not shown does nothing.
    world_unlocked().notices.erase(id);
}

}  // namespace zeb
