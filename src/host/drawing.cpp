/*
 * Applies changes to the shared drawing state and carries them to the windows. Shortcuts and
 * turning off both copy the state, alter the copy and hand it to set_draw, which stores it,
 * updates the overlay and toolbar if they exist, and renews the shortcuts when drawing goes on or
 * off.
 */
#include "host/drawing.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "host/floating_windows.h"
#include "host/log.h"
#include "host/page_calls.h"
#include "host/shortcut_registration.h"
#include "platform/shell.h"

namespace zeb {

namespace {

DrawState current(const HostState& state) {
    std::lock_guard lock(state.draw->mutex);
    return state.draw->value;
}

}  // namespace

void set_draw(const HostState& state, const DrawState& next) {
    write_log("set_draw " + draw_state_log_text(next));
    bool previous_on = false;
    {
        // The old flag is read and the new state stored under one lock, so no other change slips
        // in between. The lock is released before the window calls.
        std::lock_guard lock(state.draw->mutex);
        previous_on = state.draw->value.on;
        state.draw->value = next;
    }
    std::string json = draw_state_json(next);
    if (shell_has_window(kOverlayLabel)) {
        set_overlay_interactive(kOverlayLabel, next.on);
        overlay_show_draw_state(json);
    }
    if (shell_has_window(kToolbarLabel)) {
        toolbar_show_draw_state(json);
        if (next.on) show_topmost(kToolbarLabel);
    }
    // A change of tool, colour or size alone skips the registration.
    if (next.on != previous_on) register_shortcuts(state);
}

void turn_drawing_off(const HostState& state) {
    DrawState copy = current(state);
    copy.on = false;
    set_draw(state, copy);
}

void run_shortcut(const HostState& state, const Hotkey& hotkey, KeyEvent event) {
    if (event == KeyEvent::released) return;
    auto action = registered_action(state, hotkey);
    if (!action) return;
    write_log("action " + *action);
    DrawState copy = current(state);
    // Tested before the check that drawing is on, since it must also work while drawing is off;
    // the other actions do nothing then.
    if (action == "toggle") {
        copy.on = !copy.on;
    } else if (!copy.on) {
        return;
    } else if (action == "pen") {
        copy.tool = "pen";
    } else if (action == "arrow") {
        copy.tool = "arrow";
    } else if (action == "rect") {
        copy.tool = "rect";
    } else if (action == "highlight") {
        copy.tool = "hl";
    } else if (action == "stop") {
        copy.on = false;
    } else if (action == "flip") {
        copy.head_at_start = !copy.head_at_start;
    } else if (action == "sizeUp") {
        // From 0.05 one step gives 0.0575; from 0.24 it would give 0.276 and is held at 0.25.
        copy.hl_size = std::min(copy.hl_size * kHighlighterSize.step, kHighlighterSize.max);
    } else if (action == "sizeDown") {
        copy.hl_size = std::max(copy.hl_size / kHighlighterSize.step, kHighlighterSize.min);
    } else if (action == "colors") {
        toolbar_toggle_palette();
        // The palette is not part of the drawing state, so set_draw is skipped.
        return;
    } else {
        return;
    }
    set_draw(state, copy);
}

}  // namespace zeb
