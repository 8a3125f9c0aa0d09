#include "fake/fake_platform.h"
#include "fake/fake_world_internal.h"
#include "platform/browser_registration.h"

namespace zeb {

using fake::lock_world;
using fake::record;
using fake::world_unlocked;

Failure browser_register_host(const Browser& browser, const std::string& host_name,
                              const std::filesystem::path& manifest) {
    record("browser_register " + browser.name + " " + host_name + " " + manifest.generic_string());
    auto lock = lock_world();
    auto& world = world_unlocked();
    if (world.failing_browser == browser.name) return "access denied (os error 5)";
    world.browser_entries[browser.name] = manifest;
    return std::nullopt;
}

Failure browser_unregister_host(const Browser& browser, const std::string& host_name) {
    record("browser_unregister " + browser.name + " " + host_name);
    auto lock = lock_world();
    if (world_unlocked().browser_entries.erase(browser.name) == 0) return "not found";
    return std::nullopt;
}

}  // namespace zeb
