#pragma once

// Where each browser looks for native-messaging hosts of the current user.

#include <filesystem>
#include <string>

#include "platform/failure.h"

namespace zeb {

// Each implementation knows where the browser of this name looks.
struct Browser {
    std::string name;  // "Chrome", "Edge", "Chromium"
};

// Points the browser's entry for host_name at the manifest, creating what is missing.
Failure browser_register_host(const Browser& browser, const std::string& host_name,
                              const std::filesystem::path& manifest);
// Removes the browser's entry for host_name.
Failure browser_unregister_host(const Browser& browser, const std::string& host_name);

}  // namespace zeb
