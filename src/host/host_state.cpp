#include "host/host_state.h"

#include "platform/system.h"

namespace zeb {

namespace {
std::mutex managed_mutex;
std::optional<HostState> managed;
}  // namespace

HostState make_host_state(std::FILE* out) {
    HostState state;
    state.pending = std::make_shared<Locked<PendingOverlay>>();
    state.share_generation = std::make_shared<std::atomic<uint64_t>>(0);
    state.out = std::make_shared<OutWriter>();
    state.out->file = out;
    state.capturable = system_env("ZEB_CAPTURABLE").has_value();
    state.status_item = std::make_shared<Locked<std::optional<TrayItemRef>>>();
    state.draw = std::make_shared<Locked<DrawState>>();
    state.toolbar_label = std::make_shared<Locked<std::optional<std::string>>>();
    state.selftest = system_env("ZEB_SELFTEST").has_value();
    state.keys = std::make_shared<Locked<KeyMap>>();
    state.keys->value = default_key_map();
    state.registered = std::make_shared<Locked<RegisteredShortcuts>>();
    state.shortcut_request = std::make_shared<Locked<std::optional<bool>>>();
    return state;
}

void set_managed_state(const HostState& state) {
    std::lock_guard lock(managed_mutex);
    managed = state;
}

std::optional<HostState> managed_state() {
    std::lock_guard lock(managed_mutex);
    return managed;
}

void clear_managed_state() {
    std::lock_guard lock(managed_mutex);
    managed.reset();
}

}  // namespace zeb
