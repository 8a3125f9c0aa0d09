/*
 * Plays a fixed demonstration through the same calls that real messages use. It shares a target,
 * waits for the overlay page, pushes a freehand wave and a rectangle, and then asks the shell to
 * exit. It blocks its thread throughout, and each wait goes through the sleep function passed in.
 */
#include "host/demo.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/page_calls.h"
#include "host/share.h"
#include "platform/shell.h"

namespace zeb {

void sleep_real(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// False when the page is ready and also when there is no overlay window, so a share that opened
// none does not hold the demonstration up for the full wait.
bool overlay_loading(const HostState& state) {
    if (!shell_has_window(kOverlayLabel)) return false;
    std::lock_guard lock(state.pending->mutex);
    return !state.pending->value.ready;
}

}  // namespace

void run_demo(const HostState& state, const std::optional<std::string>& label,
              const SleepFn& sleep) {
    ShareRequest request;
    request.label = label.value_or("screen:-1:0");
    handle_share(state, request);
    // The strokes are timed to be seen before the exit: on a slow machine the overlay's first
    // load can take longer than the whole demonstration, so it starts once the page is there.
    for (int waited = 0; waited < kDemoLoadWaitMs && overlay_loading(state);
         waited += kDemoLoadPollMs) {
        // The wait counts the milliseconds asked for, not a clock, so even a sleep that returns at
        // once ends it after 30000 / 50 = 600 looks.
        sleep(kDemoLoadPollMs);
    }
    push_to_overlay(state, {{"t", "debug"}, {"ms", 6000}});
    sleep(600);
    std::vector<nlohmann::json> points;
    // Gives 61 points of a sine wave, with x from 0.15 to 0.85 and y between 0.35 and 0.65.
    for (int i = 0; i <= 60; ++i) {
        double x = i * 0.7 / 60 + 0.15;
        double y = std::sin(18 * x) * 0.15 + 0.5;
        points.push_back(nlohmann::json::array({x, y}));
    }
    push_to_overlay(state, {{"t", "s"},
                            {"id", "demo1"},
                            {"tool", "pen"},
                            {"color", "#ff3b30"},
                            {"w", 0.008},
                            {"pts", nlohmann::json::array({points[0]})}});
    // The 60 points after the first go out in threes: 20 messages, 25 ms apart, so the line grows
    // over about half a second.
    for (std::size_t i = 1; i < points.size(); i += 3) {
        auto group = nlohmann::json::array();
        for (std::size_t j = i; j < i + 3 && j < points.size(); ++j) group.push_back(points[j]);
        push_to_overlay(state, {{"t", "p"}, {"id", "demo1"}, {"pts", group}});
        sleep(25);
    }
    push_to_overlay(state, {{"t", "e"}, {"id", "demo1"}});
    // A rectangle needs only two opposite corners, so it is sent whole.
    push_to_overlay(state, {{"t", "s"},
                            {"id", "demo2"},
                            {"tool", "rect"},
                            {"color", "#ffcc00"},
                            {"w", 0.006},
                            {"pts", nlohmann::json::array({nlohmann::json::array({0.3, 0.25}),
                                                           nlohmann::json::array({0.7, 0.75})})}});
    push_to_overlay(state, {{"t", "e"}, {"id", "demo2"}});
    // Leaves the finished strokes on screen before the exit.
    sleep(5500);
    shell_exit(0);
}

}  // namespace zeb
