/*
 * Plays the platform's browser registration from memory, with one entry per browser name in the
 * shared world. Registering and unregistering first record the call, then take the world lock to
 * change the entries, while lookups read the same entries without recording.
 */
#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/browser_registration.h"

namespace zeb {

using fake::lock_world;
using fake::record;
using fake::world_unlocked;

std::vector<Browser> browser_targets() {
    auto lock = lock_world();
    return world_unlocked().browsers;
}

std::vector<Browser> browser_places() {
    auto lock = lock_world();
    return world_unlocked().browsers;
}

Failure browser_register_host(const Browser& browser, const HostManifest& manifest,
                              const std::string& /*program*/) {
    record("browser_register " + browser.name + " " + manifest.host_name + " " +
           manifest.file.generic_string());
    auto lock = lock_world();
    auto& world = world_unlocked();
    // The call is already recorded here, so a refused attempt shows among the calls but leaves the
    // entries as they were.
    if (world.failing_browser == browser.name) return "access denied (os error 5)";
    world.browser_entries[browser.name] = manifest.file;
    return std::nullopt;
}

Failure browser_unregister_host(const Browser& browser, const HostManifest& manifest) {
    record("browser_unregister " + browser.name + " " + manifest.host_name);
    auto lock = lock_world();
    if (world_unlocked().browser_entries.erase(browser.name) == 0) return "not found";
    return std::nullopt;
}

// A query only: it is not recorded among the calls.
std::optional<FoundRegistration> browser_find_host(Scope scope, const HostManifest& /*manifest*/) {
    auto lock = lock_world();
    auto& world = world_unlocked();
    if (scope == Scope::machine) return world.machine_registration;
    if (world.browser_entries.empty()) return std::nullopt;
    // The manifest comes from the first entry in name order, the names from the order of the
    // browser list: with Edge and Chromium registered, Chromium's manifest is returned with Edge,
    // Chromium.
    FoundRegistration found{.manifest = world.browser_entries.begin()->second, .browsers = {}};
    for (const auto& browser : world.browsers) {
        if (world.browser_entries.contains(browser.name)) found.browsers.push_back(browser.name);
    }
    return found;
}

}  // namespace zeb
