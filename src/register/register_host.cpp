#include <string>
#include <vector>

#include "platform/browser_registration.h"
#include "platform/system.h"
#include "register/path_text.h"
#include "register/registration.h"

namespace zeb {

// The first failing step ends the run; what earlier steps wrote stays, and running again
// simply overwrites it.
StatusRecord register_host() {
    auto executable_raw = system_executable_path();
    if (!executable_raw) return failed_record(executable_raw.error);
    // A manifest can only name the program in UTF-8: a path with other bytes, written with
    // replacement characters, would point nowhere and the browser would fail to start us.
    if (!is_utf8(*executable_raw.value)) return failed_record("cesta k programu není platné UTF-8");
    const std::string executable = path_text(*executable_raw.value);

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
        if (!browser.hint.empty()) hints.push_back(browser.hint);
        if (!browser.can_start_host) continue;
        if (auto failure = browser_register_host(browser, host, executable)) {
            return failed_record(*failure);
        }
        browsers.push_back(browser.name);
    }
    return registered_record(executable, browsers, path_text(*manifest.value), hints);
}

}  // namespace zeb
