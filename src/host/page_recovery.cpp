/*
 * Brings a page back to its former state after its process ended. The loss handler marks the page
 * as reloading and makes the overlay queue its messages again. The toolbar's load handler then
 * sends copies of the shared drawing state and the remembered labels. No two of the locks taken
 * here are held together.
 */
#include "host/page_recovery.h"

#include <mutex>
#include <optional>

#include "host/log.h"
#include "host/page_calls.h"

namespace zeb {

std::function<void(const std::string& label)> page_lost_handler(const HostState& state) {
    return [state](const std::string& label) {
        write_log("page " + label + ": its process ended, loading it again");
        {
            std::lock_guard lock(state.recovery->mutex);
            state.recovery->value.reloading.insert(label);
        }
        if (label == kOverlayLabel) {
            std::lock_guard lock(state.pending->mutex);
            // Only the overlay has a message queue; a lost toolbar needs no more than the mark
            // above.
            state.pending->value.ready = false;
        }
    };
}

void remember_key_labels(const HostState& state, const nlohmann::json& labels) {
    std::lock_guard lock(state.recovery->mutex);
    state.recovery->value.labels = labels;
}

std::function<void(const std::string& label)> toolbar_page_load_handler(const HostState& state) {
    return [state](const std::string& label) {
        // The result is not needed: the toolbar gets the same data on a first load and on a
        // return.
        page_came_back(state, label);
        DrawState draw;
        {
            std::lock_guard lock(state.draw->mutex);
            draw = state.draw->value;
        }
        // Stays empty until labels have been remembered; the toolbar then gets the drawing state
        // alone.
        std::optional<nlohmann::json> labels;
        {
            std::lock_guard lock(state.recovery->mutex);
            labels = state.recovery->value.labels;
        }
        toolbar_show_draw_state(draw_state_json(draw));
        if (labels) toolbar_show_key_labels(*labels);
    };
}

}  // namespace zeb
