#include "platform/browser_registration.h"
#include "platform/system.h"
#include "register/registration.h"
#include "register/registration_scopes.h"

namespace zeb {

// Removing what is not there is success: every failure is ignored. Each place removes only
// what points at this manifest.
StatusRecord unregister_host() {
    auto manifest = manifest_path();
    const HostManifest host = host_manifest(manifest ? *manifest.value : std::filesystem::path());
    for (const auto& browser : browser_places()) (void)browser_unregister_host(browser, host);
    if (manifest) (void)system_remove_file(*manifest.value);
    StatusRecord record = unregistered_record();
    add_machine_install(record, browser_find_host(Scope::machine, host), false);
    return record;
}

}  // namespace zeb
