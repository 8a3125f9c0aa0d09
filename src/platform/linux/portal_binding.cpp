/*
 * Matches wanted shortcut ids against a portal's list by linear search, keeping no state between
 * calls.
 */
#include "platform/linux/portal_binding.h"

#include <algorithm>

namespace zeb::portal {

namespace {

// The result points into `listed`, so it must not outlive it; the first of duplicate ids wins.
const Listed* find_listed(const std::vector<Listed>& listed, const std::string& id) {
    auto it = std::ranges::find(listed, id, &Listed::id);
    return it == listed.end() ? nullptr : &*it;
}

}  // namespace

bool needs_binding(const std::vector<std::string>& wanted, const std::vector<Listed>& listed) {
    return std::ranges::any_of(wanted,
                               [&](const std::string& id) { return !find_listed(listed, id); });
}

std::vector<DesktopBinding> bindings(const std::vector<std::string>& wanted,
                                     const std::vector<Listed>& listed) {
    std::vector<DesktopBinding> out;
    for (const auto& id : wanted) {
        const Listed* found = find_listed(listed, id);
        // Listed without keys gives true and an empty trigger; not listed gives false.
        out.push_back({id, found != nullptr, found ? found->trigger : ""});
    }
    return out;
}

}  // namespace zeb::portal
