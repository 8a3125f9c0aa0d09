/*
 * Keeps a copy of each tray icon's options behind a mutex and passes creation and changes on to
 * the native side on the loop thread. Creation waits for its outcome and records the icon only
 * once the native one is there. Changes go the other way round: change_tray edits the record
 * first, then runs the native call or posts it. The mutex is not held across native calls or menu
 * callbacks.
 */
#include "platform/common/tray_registry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/common/loop_tasks.h"

namespace zeb {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, TrayOptions> trays;
};

Registry& registry() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Registry;
    return *instance;
}

// Carries the change out on the loop thread: at once with its outcome when called there, else
// handed over. The registry is changed first, so that it tells what the icon is about to show.
template <class Record, class Native>
Failure change_tray(const std::string& tray_id, Record record, Native native) {
    {
        std::lock_guard lock(registry().mutex);
        auto tray = registry().trays.find(tray_id);
        if (tray == registry().trays.end()) return "no tray icon " + tray_id;
        // Runs under the lock and before the return, so it may capture by reference but must not
        // call back into the registry.
        record(tray->second);
    }
    if (loop::on_loop_thread()) return native();
    // Runs after the caller may have returned, so native must own its captures. Its failure
    // reaches nobody; the caller has already been told of success.
    loop::post_to_loop([native] { (void)native(); });
    return std::nullopt;
}

Failure create_on_loop(const TrayOptions& options) {
    // Creation runs on the loop thread alone, so no other creation can take the id between this
    // check and the insertion below, though the lock is released in between.
    if (tray::exists(options.id)) return "a tray icon " + options.id + " exists";
    if (Failure failure = tray::add_native(options)) return failure;
    std::lock_guard lock(registry().mutex);
    registry().trays[options.id] = options;
    return std::nullopt;
}

}  // namespace

std::optional<TrayOptions> tray::options_of(const std::string& tray_id) {
    std::lock_guard lock(registry().mutex);
    auto tray = registry().trays.find(tray_id);
    if (tray == registry().trays.end()) return std::nullopt;
    return tray->second;
}

void tray::choose(const std::string& tray_id, std::size_t item_index) {
    // Works on a copy, so on_menu runs without the lock and may itself call the tray functions.
    auto options = options_of(tray_id);
    if (!options || item_index >= options->items.size() || !options->on_menu) return;
    options->on_menu(options->items[item_index].id);
}

void tray::forget_all() {
    std::lock_guard lock(registry().mutex);
    registry().trays.clear();
}

Failure tray::create(const TrayOptions& options) {
    return loop::call_on_loop<Failure>([options] { return create_on_loop(options); },
                                       "the event loop has ended");
}

bool tray::exists(const std::string& tray_id) {
    std::lock_guard lock(registry().mutex);
    return registry().trays.contains(tray_id);
}

Failure tray::set_tooltip(const std::string& tray_id, const std::string& tooltip) {
    return change_tray(
        tray_id, [&](TrayOptions& tray) { tray.tooltip = tooltip; },
        [tray_id, tooltip] { return tray::set_native_tooltip(tray_id, tooltip); });
}

Failure tray::set_item_text(const std::string& tray_id, const std::string& item_id,
                            const std::string& text) {
    auto options = options_of(tray_id);
    if (!options) return "no tray icon " + tray_id;
    auto item = std::find_if(options->items.begin(), options->items.end(),
                             [&](const TrayItem& i) { return i.id == item_id; });
    if (item == options->items.end()) return "no item " + item_id + " in the tray icon " + tray_id;
    // The native side addresses items by position, not id: with items "show" and "quit", changing
    // "quit" gives index 1.
    auto index = static_cast<std::size_t>(item - options->items.begin());
    // Set on the copy before the lambda below captures it, so the native call gets the new text
    // along with the item's other fields.
    item->text = text;
    return change_tray(
        tray_id, [&](TrayOptions& tray) { tray.items[index].text = text; },
        [tray_id, index, changed = *item] {
            return tray::set_native_item_text(tray_id, index, changed);
        });
}

}  // namespace zeb
