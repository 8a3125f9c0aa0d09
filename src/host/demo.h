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

// How long the demonstration waits for the overlay page's first load, and how often it looks.
inline constexpr int kDemoLoadWaitMs = 30000;
inline constexpr int kDemoLoadPollMs = 50;

// The demo thread's body: share, the overlay's load (at most kDemoLoadWaitMs), the demonstration
// strokes, then the exit request.
void run_demo(const HostState& state, const std::optional<std::string>& label,
              const SleepFn& sleep = sleep_real);

}  // namespace zeb
