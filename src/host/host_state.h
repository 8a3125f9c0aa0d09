#pragma once

// Host mode's shared state: a small record of shared handles, made once before the shell and
// captured by every hook and thread. Copies share everything but the two start-up flags, which
// are copied by value. Each shared field has a lock of its own.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/draw_state.h"
#include "host/out_writer.h"
#include "platform/desktop.h"

namespace zeb {

// A value and the lock that guards it.
template <class T>
struct Locked {
    std::mutex mutex;
    T value{};
};

// Messages held for the overlay page until it has loaded. Bounded: a tab share, or a share whose
// target is not found, can last the whole call while peers keep drawing. The oldest give way
// first: the page's scene would have faded them out long before it showed them.
inline constexpr std::size_t kPendingMaxMessages = 10000;
inline constexpr std::size_t kPendingMaxBytes = std::size_t{4} << 20;

struct PendingOverlay {
    std::deque<std::string> queue;  // compact JSON texts, oldest first
    std::size_t queued_bytes = 0;
    bool ready = false;
};

// Pages whose process ended and that have not loaded again, and the labels of the last "config"
// message: a page that comes back is given its drawing state and labels again.
struct PageRecovery {
    std::set<std::string> reloading;  // window labels
    std::optional<nlohmann::json> labels;
};

// The window followers that are still running, counted for the tests, which wait for them to end
// (join_followers); the program never waits for them.
struct Followers {
    std::mutex mutex;
    std::condition_variable done;
    int live = 0;
};

// The monitor the overlay lies on, and whether the share's captured size fitted others too.
struct OverlayMonitor {
    ScreenRect rect;
    bool guessed = false;
};

// Where the overlay was last asked to lie; a frame the window manager chose instead of it that has
// been told already (none again with each placement and once the overlay lies as asked); whether
// the overlay was last found off its place.
struct OverlayPlacement {
    std::optional<ScreenRect> target;
    std::optional<ScreenRect> refused;
    bool off_target = false;
};

// A status as the extension hears it.
struct StatusReport {
    bool ok = false;
    std::string info;
};

// What the tray's tooltip says: the last status text, and a lasting note under it. Also the last
// status set, and whether a warning that the overlay is off its place shows instead of it.
struct TrayTooltip {
    std::optional<std::string> status;  // none at the start: the product's name alone
    std::string note;                   // empty: none
    std::optional<StatusReport> set;
    bool covered = false;
};

struct HostState {
    // `app`: the shell is reached through the free functions of platform/shell.h.
    std::shared_ptr<Locked<PendingOverlay>> pending;
    std::shared_ptr<std::atomic<uint64_t>> share_generation;
    std::shared_ptr<OutWriter> out;
    bool capturable = false;
    std::shared_ptr<Locked<DrawState>> draw;
    // The share label the toolbar was last placed for; none before the first placement.
    std::shared_ptr<Locked<std::optional<std::string>>> toolbar_label;
    bool selftest = false;
    std::shared_ptr<Locked<KeyMap>> keys;
    std::shared_ptr<Locked<RegisteredShortcuts>> registered;
    std::shared_ptr<Locked<PageRecovery>> recovery;
    std::shared_ptr<Followers> followers;
    // The monitor the overlay lies on now; none while it follows a window or has no target.
    std::shared_ptr<Locked<std::optional<OverlayMonitor>>> monitor_target;
    std::shared_ptr<Locked<TrayTooltip>> tooltip;
    std::shared_ptr<Locked<OverlayPlacement>> overlay_placement;
};

// Every shared object with its initial value; the flags from ZEB_CAPTURABLE and ZEB_SELFTEST
// (presence alone counts), read through the system seam. `out` is the writer's stream.
HostState make_host_state(std::FILE* out);

}  // namespace zeb
