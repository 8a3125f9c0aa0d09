/*
 * Delivers messages and state to the overlay and toolbar pages by evaluating scripts in their
 * windows. Overlay messages wait in a bounded queue until the page has loaded; the load handler
 * then flushes them and marks the page ready, after which they go straight through. One lock
 * covers both the flag and the queue, which keeps messages in order. The toolbar has no queue, so
 * its calls take effect only if its page can receive them.
 */
#include "host/page_calls.h"

#include <deque>
#include <mutex>

#include "host/json_text.h"
#include "platform/shell.h"

namespace zeb {

namespace {

std::string apply_script(const std::string& text) {
    // The JSON text stands in the script as a literal argument. A value that cannot be written
    // becomes null, so the script stays valid.
    return "window.zebApply(" + text + ")";
}

}  // namespace

void push_to_overlay(const HostState& state, const nlohmann::json& message) {
    std::string text = to_json_text(message);
    std::lock_guard lock(state.pending->mutex);
    auto& pending = state.pending->value;
    if (pending.ready) {
        // The shell fails the evaluation when the window is gone: the message is dropped.
        (void)shell_eval(kOverlayLabel, apply_script(text));
        return;
    }
    pending.queued_bytes += text.size();
    pending.queue.push_back(std::move(text));
    // The oldest go until both bounds hold: the 10,001st message pushes out the first. A single
    // text over 4 MiB empties the queue, itself included.
    while (pending.queue.size() > kPendingMaxMessages || pending.queued_bytes > kPendingMaxBytes) {
        pending.queued_bytes -= pending.queue.front().size();
        pending.queue.pop_front();
    }
}

bool page_came_back(const HostState& state, const std::string& label) {
    std::lock_guard lock(state.recovery->mutex);
    // Erasing the label also uses up the mark, so a second load without another loss counts as an
    // ordinary one.
    return state.recovery->value.reloading.erase(label) > 0;
}

std::function<void(const std::string& label)> overlay_page_load_handler(const HostState& state) {
    return [state](const std::string& label) {
        // A page that lost its process starts from scratch: its drawing state goes in first.
        const bool came_back = page_came_back(state, label);
        DrawState draw;
        {
            std::lock_guard lock(state.draw->mutex);
            // Copied under its own lock, which is released before the pending lock is taken, so
            // the two are never held together here.
            draw = state.draw->value;
        }
        auto& pending = state.pending;
        // Held until the flush ends: a message pushed meanwhile waits and lands after the older
        // ones.
        std::lock_guard lock(pending->mutex);
        pending->value.ready = true;
        if (came_back) overlay_show_draw_state(draw_state_json(draw));
        std::deque<std::string> queue;
        queue.swap(pending->value.queue);
        pending->value.queued_bytes = 0;
        for (const auto& text : queue) (void)shell_eval(label, apply_script(text));
    };
}

void overlay_show_draw_state(const std::string& state_json) {
    (void)shell_eval(kOverlayLabel, "window.zebDraw && window.zebDraw(" + state_json + ")");
}

void toolbar_show_draw_state(const std::string& state_json) {
    (void)shell_eval(kToolbarLabel, "window.zebState && window.zebState(" + state_json + ")");
}

void toolbar_show_key_labels(const nlohmann::json& labels) {
    if (!shell_has_window(kToolbarLabel)) return;
    (void)shell_eval(kToolbarLabel,
                     "window.zebKeys && window.zebKeys(" + to_json_text(labels) + ")");
}

void toolbar_toggle_palette() {
    if (!shell_has_window(kToolbarLabel)) return;
    (void)shell_eval(kToolbarLabel, "window.zebTogglePalette && window.zebTogglePalette()");
}

void overlay_start_self_test() {
    if (shell_has_window(kOverlayLabel)) (void)shell_eval(kOverlayLabel, "window.zebSelfTest()");
}

}  // namespace zeb
