#include "host/tray_status.h"

#include <mutex>

#include "host/drawing.h"
#include "host/framing.h"
#include "host/monitor_move.h"
#include "host/session_kind.h"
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

Failure create_tray(const HostState& state) {
    TrayOptions tray;
    tray.id = kTrayId;
    tray.tooltip = kProductName;
    tray.items = {{"status", "Čekám na sdílení obrazovky", false},
                  {"stop-draw", "Přestat kreslit (Esc)", true},
                  {"quit", std::string("Ukončit ") + kProductName, true}};
    // Where the share names no monitor, the presenter may correct the choice.
    if (wayland_session())
        tray.items.insert(tray.items.end() - 1, {kMoveMonitorItem, kMoveMonitorText, true});
    tray.on_menu = [state](const std::string& id) { handle_menu(state, id); };
    if (auto failure = shell_tray_create(tray)) return failure;
    std::lock_guard lock(state.status_item->mutex);
    state.status_item->value = TrayItemRef{kTrayId, "status"};
    return std::nullopt;
}

void set_status(const HostState& state, bool ok, const std::string& info) {
    std::string text = ok ? "Kreslí na: " + info : info;
    {
        std::lock_guard lock(state.status_item->mutex);
        if (const auto& item = state.status_item->value) {
            (void)shell_tray_set_item_text(item->tray_id, item->item_id, text);
        }
    }
    update_tooltip(state, [&](TrayTooltip& tooltip) { tooltip.status = text; });
    send_message(state, {{"t", "status"}, {"ok", ok}, {"info", info}});
}

void set_tray_note(const HostState& state, const std::string& note) {
    update_tooltip(state, [&](TrayTooltip& tooltip) { tooltip.note = note; });
}

void handle_menu(const HostState& state, const std::string& id) {
    if (id == "quit") {
        send_message(state, {{"t", "bye"}, {"reason", "user"}});
        shell_exit(0);
    } else if (id == "stop-draw") {
        turn_drawing_off(state);
    } else if (id == kMoveMonitorItem) {
        if (auto description = move_to_next_monitor(state)) set_status(state, true, *description);
    }
}

}  // namespace zeb
