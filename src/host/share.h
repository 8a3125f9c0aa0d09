#pragma once

// Following the share: placing the overlay and toolbar on its target, and following a shared
// window while it moves.

#include "host/host_state.h"
#include "host/share_target.h"

namespace zeb {

// Resolves the share, places the overlay and toolbar or hides them, reports through set_status
// and starts the follower thread for a window target.
void handle_share(const HostState& state, const ShareRequest& request);

// Follower threads poll every this many milliseconds.
inline constexpr int kFollowIntervalMs = 80;
// Test machinery, which the program itself never calls: waits for every follower thread of the
// state started so far to end (bump the generation first to end them), so that a test or the
// fuzzer can check or free the state.
void join_followers(const HostState& state);

}  // namespace zeb
