#pragma once

// Message dispatch: every incoming type.

#include <nlohmann/json.hpp>

#include "host/host_state.h"
#include "host/share_target.h"

namespace zeb {

// Handles one incoming message (null for an unreadable body). Runs on the reader thread.
void dispatch_message(const HostState& state, const nlohmann::json& message);

// The `share` member of a "share" message as a ShareRequest (all-default when unusable).
ShareRequest share_request_from_json(const nlohmann::json& value);

// The "config" steps: KeyMap update, re-registration, labels for the toolbar page.
void apply_config(const HostState& state, const nlohmann::json& message);

}  // namespace zeb
