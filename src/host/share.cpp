/*
 * Puts the overlay and toolbar where a share points, and keeps the overlay on a shared window.
 * Each share takes a new generation number, resolves its target, then places the windows or hides
 * them. A window target also gets a detached thread that polls the window's rectangle until the
 * generation moves on. State and generation are handed to that thread by value, so it needs
 * nothing from the call that started it.
 */
#include "host/share.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "host/drawing.h"
#include "host/floating_windows.h"
#include "host/monitor_notice.h"
#include "host/page_calls.h"
#include "host/toolbar.h"
#include "host/tray_status.h"
#include "platform/shell.h"

namespace zeb {

namespace {

void follow(HostState state, int64_t window_id, uint64_t generation) {
    bool hidden = false;
    std::optional<ScreenRect> applied;
    // A newer share ends this loop at its next check, so an old follower can linger for about one
    // 80 ms interval.
    while (state.share_generation->load() == generation) {
        if (auto rect = shared_window_rect(window_id)) {
            // Places only on a change; `applied` starts empty, so the first rectangle found is
            // always placed.
            if (!applied || !(*applied == *rect)) {
                place_overlay(state, *rect);
                applied = rect;
            }
            // Shown after the placement above, so the overlay does not reappear at its old
            // position.
            if (hidden) {
                show_topmost(kOverlayLabel);
                show_toolbar();
                hidden = false;
            }
        } else if (!hidden) {
            (void)shell_hide(kOverlayLabel);
            if (shell_has_window(kToolbarLabel)) (void)shell_hide(kToolbarLabel);
            // Runs once per disappearance, guarded by `hidden`, so drawing is not left on over a
            // window that is gone or minimised.
            turn_drawing_off(state);
            hidden = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kFollowIntervalMs));
    }
}

// Followers run detached; the state counts the live ones so that the tests can wait for them.
void start_follower(const HostState& state, int64_t window_id, uint64_t generation) {
    auto followers = state.followers;
    {
        std::lock_guard lock(followers->mutex);
        // Counted before the thread exists; otherwise join_followers could see zero while a
        // follower was about to start.
        ++followers->live;
    }
    try {
        std::thread([state, window_id, generation] {
            follow(state, window_id, generation);
            std::lock_guard lock(state.followers->mutex);
            --state.followers->live;
            state.followers->done.notify_all();
        }).detach();
    } catch (...) {
        // No thread available: the overlay stays where it was placed; nothing follows the window.
        std::lock_guard lock(followers->mutex);
        // Takes back the count made above, as no thread will do it; join_followers would otherwise
        // wait forever.
        --followers->live;
    }
}

// What the tray's move to another monitor starts from.
void remember_monitor_target(const HostState& state, const ShareResolution& resolution) {
    // Stays empty for a window or a missing target, which clears an earlier share's monitor and
    // makes the manual move do nothing.
    std::optional<OverlayMonitor> monitor;
    if (resolution.target) {
        if (auto* target = std::get_if<MonitorTarget>(&*resolution.target))
            monitor = OverlayMonitor{target->rect, resolution.guessed};
    }
    std::lock_guard lock(state.monitor_target->mutex);
    state.monitor_target->value = monitor;
}

}  // namespace

void handle_share(const HostState& state, const ShareRequest& request) {
    // Raised before anything else, so followers of earlier shares stop even when this share finds
    // no target.
    uint64_t generation = ++*state.share_generation;
    auto resolution = resolve_share(request);
    remember_monitor_target(state, resolution);
    if (!resolution.target) {
        turn_drawing_off(state);
        if (shell_has_window(kOverlayLabel)) (void)shell_hide(kOverlayLabel);
        if (shell_has_window(kToolbarLabel)) (void)shell_hide(kToolbarLabel);
        set_status(state, false, resolution.text);
        notice_share_monitor(state, resolution);
        return;
    }
    std::string label_text = request.label.value_or("");
    if (auto failure = ensure_overlay(state)) {
        set_status(state, false, "nelze vytvořit okno: " + *failure);
        return;
    }
    if (auto* monitor = std::get_if<MonitorTarget>(&*resolution.target)) {
        place_overlay(state, monitor->rect);
        show_topmost(kOverlayLabel);
        place_toolbar(state, label_text, monitor->rect);
    } else {
        auto window_id = std::get<WindowTarget>(*resolution.target).window_id;
        // A window with no rectangle yet is not placed here. If the follower finds none either, it
        // hides the overlay and shows it once a rectangle appears.
        if (auto rect = shared_window_rect(window_id)) {
            place_overlay(state, *rect);
            show_topmost(kOverlayLabel);
            place_toolbar(state, label_text, *rect);
        }
        start_follower(state, window_id, generation);
    }
    set_status(state, true, resolution.text);
    notice_share_monitor(state, resolution);
    push_to_overlay(state, {{"t", "debug"}, {"ms", 2500}});
}

void join_followers(const HostState& state) {
    // The wait gives up this lock while it sleeps, so ending followers can take it to count down;
    // with none alive it returns at once.
    std::unique_lock lock(state.followers->mutex);
    state.followers->done.wait(lock, [&] { return state.followers->live == 0; });
}

}  // namespace zeb
