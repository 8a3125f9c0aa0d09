#pragma once

// Host start-up: the tray, the toggle shortcut, then the reader or the demo thread.

#include <cstdio>
#include <optional>
#include <thread>

#include "host/demo.h"
#include "host/host_entry.h"
#include "host/host_state.h"

namespace zeb {

// What host start-up reads from, and how the demo sleeps.
struct HostIo {
    std::FILE* in = nullptr;
    SleepFn sleep = sleep_real;
};

// Host start-up against the state. The started reader or demo thread is handed back through
// `thread`.
Failure host_start_with(const HostState& state, const std::optional<DemoRequest>& demo,
                        const HostIo& io, std::thread& thread);

// The hooks over the state; their start-up detaches the thread it starts.
HostHooks host_hooks(const HostState& state, const HostIo& io);

}  // namespace zeb
