#include "host/tray_status.h"

#include <mutex>

#include "host/framing.h"
#include "platform/shell.h"
#include "product.h"

namespace zeb {

namespace {

std::string tooltip_text(const TrayTooltip& tooltip) {
    std::string text = kProductName;
    if (tooltip.status) text += " – " + *tooltip.status;
    if (!tooltip.note.empty()) text += "\n" + tooltip.note;
    return text;
}

// Changes the tooltip record and shows the result; the lock keeps the two in step.
template <class F>
void update_tooltip(const HostState& state, F change) {
    std::lock_guard lock(state.tooltip->mutex);
    change(state.tooltip->value);
    if (shell_tray_exists(kTrayId)) {
        (void)shell_tray_set_tooltip(kTrayId, tooltip_text(state.tooltip->value));
    }
}

// The tray's item and the extension get the status; under the tooltip's lock, so the item, the
// tooltip and the extension have the statuses in the same order.
void show_status(const HostState& state, TrayTooltip& tooltip, const StatusReport& status) {
    std::string text = status.ok ? drawing_on_text(status.info) : status.info;
    tooltip.status = text;
    if (shell_tray_exists(kTrayId)) (void)shell_tray_set_item_text(kTrayId, kStatusItem, text);
    send_message(state, {{"t", "status"}, {"ok", status.ok}, {"info", status.info}});
}

}  // namespace

std::string drawing_on_text(const std::string& where) {
    return "Kreslí na: " + where;
}

void set_status(const HostState& state, bool ok, const std::string& info) {
    update_tooltip(state, [&](TrayTooltip& tooltip) {
        tooltip.set = StatusReport{ok, info};
        tooltip.covered = false;
        show_status(state, tooltip, *tooltip.set);
    });
}

void cover_status(const HostState& state, const std::string& warning) {
    update_tooltip(state, [&](TrayTooltip& tooltip) {
        if (tooltip.covered) return;
        tooltip.covered = true;
        show_status(state, tooltip, StatusReport{false, warning});
    });
}

void uncover_status(const HostState& state) {
    update_tooltip(state, [&](TrayTooltip& tooltip) {
        if (!tooltip.covered) return;
        tooltip.covered = false;
        if (tooltip.set) show_status(state, tooltip, *tooltip.set);
    });
}

void set_tray_note(const HostState& state, const std::string& note) {
    update_tooltip(state, [&](TrayTooltip& tooltip) { tooltip.note = note; });
}

}  // namespace zeb
