/*
 * Holds window records for the loop thread and, apart from them, a locked set of labels that other
 * threads may ask about. A window enters in two steps, keep_window and then announce_window, so
 * the loop can find it while it is still being made. forget_window undoes both in the reverse
 * order.
 */
#include "platform/common/window_registry.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace zeb {

namespace {

struct Registry {
    std::map<std::string, std::shared_ptr<ShellWindow>> kept;  // loop thread only
    // Guards known alone; kept has no lock and relies on staying on one thread.
    std::mutex known_mutex;
    std::set<std::string> known;
};

Registry& registry() {
    // Never destroyed: other threads may still ask while the process exits.
    static auto* instance = new Registry;
    return *instance;
}

}  // namespace

// The pointer is borrowed from the registry: forgetting the window, or keeping another record
// under its label, may free it.
ShellWindow* find_window(const std::string& label) {
    auto it = registry().kept.find(label);
    return it == registry().kept.end() ? nullptr : it->second.get();
}

std::vector<std::string> window_labels() {
    std::vector<std::string> labels;
    for (const auto& [label, record] : registry().kept) labels.push_back(label);
    return labels;
}

Failure check_new_window(const WindowOptions& options) {
    // Looks at kept rather than known, so a window still being made already holds its label.
    if (registry().kept.contains(options.label))
        return "a window labelled " + options.label + " exists";
    if (options.owner && !find_window(*options.owner))
        return "no window labelled " + *options.owner;
    return std::nullopt;
}

void keep_window(const std::string& label, std::shared_ptr<ShellWindow> record) {
    registry().kept[label] = std::move(record);
}

void announce_window(const std::string& label) {
    std::lock_guard lock(registry().known_mutex);
    registry().known.insert(label);
}

bool window_known(const std::string& label) {
    std::lock_guard lock(registry().known_mutex);
    return registry().known.contains(label);
}

void forget_window(const std::string& label) {
    {
        std::lock_guard lock(registry().known_mutex);
        registry().known.erase(label);
    }
    // Outside the lock, since freeing the record may run code that asks window_known.
    registry().kept.erase(label);
}

}  // namespace zeb
