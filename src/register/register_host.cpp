#include <string>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/system.h"
#include "register/path_text.h"
#include "register/registration.h"
#include "register/registration_scopes.h"

namespace zeb {

namespace {

// What the user must still do for a browser, or why it cannot start the program; empty: nothing.
std::string obstacle_text(const Browser& browser) {
    switch (browser.obstacle) {
        case BrowserObstacle::none:
            return "";
        case BrowserObstacle::flatpak_permission:
            return browser.name +
                   ": aby mohl overlay spustit, zadejte jednou v terminálu: flatpak override "
                   "--user --talk-name=org.freedesktop.Flatpak " +
                   browser.sandbox;
        case BrowserObstacle::snap_sandbox:
            return "Chromium ze snapu tento program spustit nemůže (snap nedovolí prohlížeči "
                   "spouštět programy mimo svůj sandbox). Použijte Google Chrome, Microsoft Edge "
                   "nebo Chromium z balíčku deb či z Flatpaku.";
    }
    return "";
}

}  // namespace

// The first failing step ends the run; what earlier steps wrote stays, and running again
// simply overwrites it.
StatusRecord register_host() {
    auto executable_text = executable_path_text();
    if (!executable_text) return failed_record(executable_text.error);
    const std::string& executable = *executable_text.value;

    auto manifest = manifest_path();
    if (!manifest) return failed_record(manifest.error);
    if (auto failure = system_create_dirs(manifest.value->parent_path())) {
        return failed_record(*failure);
    }
    if (auto failure = system_write_file(*manifest.value, manifest_text(executable))) {
        return failed_record(*failure);
    }

    // A browser that cannot start the program is not registered for, only explained.
    const HostManifest host = host_manifest(*manifest.value);
    std::vector<std::string> browsers;
    std::vector<std::string> hints;
    for (const auto& browser : browser_targets()) {
        if (auto hint = obstacle_text(browser); !hint.empty()) hints.push_back(hint);
        if (browser.obstacle == BrowserObstacle::snap_sandbox) continue;
        if (!browser.unset_variable.empty()) {
            return failed_record(unset_text(browser.unset_variable));
        }
        if (auto failure = browser_register_host(browser, host, executable)) {
            return failed_record(*failure);
        }
        browsers.push_back(browser.name);
    }
    StatusRecord record =
        registered_record(executable, browsers, path_text(*manifest.value), hints);
    add_machine_install(record, browser_find_host(Scope::machine, host), true);
    return record;
}

}  // namespace zeb
