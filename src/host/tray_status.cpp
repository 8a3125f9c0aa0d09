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

}  // namespace

std::string drawing_on_text(const std::string& where) {
    return "Kreslí na: " + where;
}

void set_status(const HostState& state, bool ok, const std::string& info) {
    std::string text = ok ? drawing_on_text(info) : info;
    // Under the tooltip's lock, so the item and the tooltip show the statuses in the same order.
    update_tooltip(state, [&](TrayTooltip& tooltip) {
        tooltip.status = text;
        if (shell_tray_exists(kTrayId)) (void)shell_tray_set_item_text(kTrayId, kStatusItem, text);
    });
    send_message(state, {{"t", "status"}, {"ok", ok}, {"info", info}});
}

void set_tray_note(const HostState& state, const std::string& note) {
    update_tooltip(state, [&](TrayTooltip& tooltip) { tooltip.note = note; });
}

}  // namespace zeb
