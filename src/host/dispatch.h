#pragma once

// Message dispatch: every incoming type, the overlay queue and the demonstration.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/host_state.h"
#include "host/share.h"

namespace zeb {

// Handles one incoming message (null for an unreadable body). Runs on the reader thread.
void dispatch_message(const HostState& state, const nlohmann::json& message);

// Evaluates "window.zebApply(" + compact JSON + ")" in the overlay page once it has loaded;
// queues the text until then. The `pending` lock is held throughout.
void push_to_overlay(const HostState& state, const nlohmann::json& message);

// The overlay page-load handler: on the first finished load marks the overlay ready and delivers
// the queue, oldest first, to the window that reported the load; later loads find it empty.
std::function<void(const std::string& label)> overlay_page_load_handler(const HostState& state);

// The `share` member of a "share" message as a ShareRequest (all-default when unusable).
ShareRequest share_request_from_json(const nlohmann::json& value);

// The "config" steps: KeyMap update, re-registration, labels for the toolbar page.
void apply_config(const HostState& state, const nlohmann::json& message);

// Sleeps for the given milliseconds; the demo takes it so tests need not wait.
using SleepFn = std::function<void(int milliseconds)>;
void sleep_real(int milliseconds);

// The demo thread's body: share, the demonstration strokes, then the exit request.
void run_demo(const HostState& state, const std::optional<std::string>& label,
              const SleepFn& sleep = sleep_real);

}  // namespace zeb
