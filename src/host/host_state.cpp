/*
 * Builds the host's state record, allocating its changeable parts behind shared pointers so that
 * copies of the HostState work on the same data.
 */
#include "host/host_state.h"

#include "platform/system.h"

namespace zeb {

HostState make_host_state(std::FILE* out) {
    HostState state;
    state.pending = std::make_shared<Locked<PendingOverlay>>();
    state.share_generation = std::make_shared<std::atomic<uint64_t>>(0);
    state.out = make_out_writer(out);
    // Only the variable's presence counts, not its text.
    state.capturable = system_env("ZEB_CAPTURABLE").has_value();
    state.draw = std::make_shared<Locked<DrawState>>();
    state.toolbar_label = std::make_shared<Locked<std::optional<std::string>>>();
    state.selftest = system_env("ZEB_SELFTEST").has_value();
    state.keys = std::make_shared<Locked<KeyMap>>();
    // Filled without taking the lock, since nothing else holds this record yet.
    state.keys->value = default_key_map();
    state.registered = std::make_shared<Locked<RegisteredShortcuts>>();
    state.recovery = std::make_shared<Locked<PageRecovery>>();
    state.followers = std::make_shared<Followers>();
    state.monitor_target = std::make_shared<Locked<std::optional<OverlayMonitor>>>();
    state.overlay_placement = std::make_shared<Locked<OverlayPlacement>>();
    state.tooltip = std::make_shared<Locked<TrayTooltip>>();
    return state;
}

}  // namespace zeb
