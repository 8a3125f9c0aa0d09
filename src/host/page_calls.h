#pragma once

// What the host says to its pages: the window labels, the overlay's message queue and the
// `window.zeb…` calls into the overlay and toolbar pages.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/host_state.h"

namespace zeb {

inline constexpr const char* kOverlayLabel = "overlay";
inline constexpr const char* kToolbarLabel = "toolbar";

// Evaluates "window.zebApply(" + compact JSON + ")" in the overlay page once it has loaded;
// queues the text until then, the newest kPendingMaxMessages within kPendingMaxBytes. The
// `pending` lock is held throughout.
void push_to_overlay(const HostState& state, const nlohmann::json& message);

// The overlay page-load handler: marks the overlay ready and delivers the queue, oldest first, to
// the window that reported the load; later loads find it empty, unless the page lost its process
// in between (host/page_recovery.h): then the drawing state goes in before the queue.
std::function<void(const std::string& label)> overlay_page_load_handler(const HostState& state);
// True once, on the first finished load after the page lost its process.
bool page_came_back(const HostState& state, const std::string& label);

// The drawing state (its compact JSON) for the overlay page, and for the toolbar page; the
// caller has checked that the window exists.
void overlay_show_draw_state(const std::string& state_json);
void toolbar_show_draw_state(const std::string& state_json);
// The shortcut labels for the toolbar page, if the toolbar exists.
void toolbar_show_key_labels(const nlohmann::json& labels);
// Opens or closes the toolbar's palette, if the toolbar exists.
void toolbar_toggle_palette();
// Starts the overlay page's self-test, if the overlay exists.
void overlay_start_self_test();

}  // namespace zeb
