#pragma once

// The demonstration: a share and a few strokes, without the extension.

#include <functional>
#include <optional>
#include <string>

#include "host/host_state.h"

namespace zeb {

// Sleeps for the given milliseconds; the demo takes it so tests need not wait.
using SleepFn = std::function<void(int milliseconds)>;
void sleep_real(int milliseconds);

// The demo thread's body: share, the demonstration strokes, then the exit request.
void run_demo(const HostState& state, const std::optional<std::string>& label,
              const SleepFn& sleep = sleep_real);

}  // namespace zeb
