#pragma once

// Where the browsers read the native-messaging manifests for every user of the machine. The
// Debian package installs the program's manifest into each of these folders.

#include <vector>

#include "platform/browser_registration.h"

namespace zeb {

std::vector<Browser> machine_places();

}  // namespace zeb
