#include "platform/browser_registration.h"
#include "platform/system.h"
#include "register/registration.h"

namespace zeb {

// Removing what is not there is success: every failure is ignored. Each place removes only
// what points at this manifest.
StatusRecord unregister_host() {
    auto manifest = manifest_path();
    const HostManifest host = host_manifest(manifest ? *manifest.value : std::filesystem::path());
    for (const auto& browser : browser_places()) (void)browser_unregister_host(browser, host);
    if (manifest) (void)system_remove_file(*manifest.value);
    return unregistered_record();
}

}  // namespace zeb
