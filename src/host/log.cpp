#include "host/log.h"

#include <string>

#include "platform/system.h"

namespace zeb {

void write_log(const std::string& message) {
    auto dir = system_temp_dir();
    if (!dir) return;
    std::string line = std::to_string(system_now_ms()) + " [" +
                       std::to_string(system_process_id()) + "] " + message + "\n";
    // The log must never disturb its caller: a line that cannot be written is lost.
    (void)system_append_file(*dir / "zeb-overlay.log", line);
}

}  // namespace zeb
