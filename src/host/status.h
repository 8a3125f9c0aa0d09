#pragma once

// Host start-up, the tray icon and its menu.

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "host/dispatch.h"
#include "host/host_entry.h"
#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kTrayId = "zeb-tray";

// Tray item text, tooltip and a "status" message to the extension.
void set_status(const HostState& state, bool ok, const std::string& info);
// The tray menu handler: "quit" (bye, then exit 0) and "stop-draw".
void handle_menu(const HostState& state, const std::string& id);

// What host start-up reads from and writes to, and how the demo sleeps.
struct HostIo {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    SleepFn sleep = sleep_real;
};

// Host start-up over the given streams. The started reader or demo thread is handed back
// through `thread` (host_start detaches it).
Failure host_start_with(const std::optional<DemoRequest>& demo, const HostIo& io,
                        std::thread& thread);

}  // namespace zeb
