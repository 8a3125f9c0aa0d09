#include "platform/browser_registration.h"
#include "platform/system.h"
#include "register/registration.h"

namespace zeb {

// Removing what is not there is success: every failure is ignored.
StatusRecord unregister_host() {
    for (const auto& browser : BROWSER_KEYS) (void)browser_unregister_host(browser, HOST_NAME);
    if (auto manifest = manifest_path()) (void)system_remove_file(*manifest.value);
    return unregistered_record();
}

}  // namespace zeb
