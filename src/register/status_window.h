#pragma once

#include <string>

#include "platform/failure.h"

namespace zeb {

// Opens the status window with the status page, the script placing the record before the
// page's own script runs.
Failure open_status_window(const std::string& status_script);

}  // namespace zeb
