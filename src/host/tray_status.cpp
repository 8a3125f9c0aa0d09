#include "host/tray_status.h"

#include <mutex>

#include "host/drawing.h"
#include "host/framing.h"
#include "platform/shell.h"
#include "product.h"

namespace zeb {

Failure create_tray(const HostState& state) {
    TrayOptions tray;
    tray.id = kTrayId;
    tray.tooltip = kProductName;
    tray.items = {{"status", "Čekám na sdílení obrazovky", false},
                  {"stop-draw", "Přestat kreslit (Esc)", true},
                  {"quit", std::string("Ukončit ") + kProductName, true}};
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
    if (shell_tray_exists(kTrayId)) {
        (void)shell_tray_set_tooltip(kTrayId, std::string(kProductName) + " – " + text);
    }
    send_message(state, {{"t", "status"}, {"ok", ok}, {"info", info}});
}

void handle_menu(const HostState& state, const std::string& id) {
    if (id == "quit") {
        send_message(state, {{"t", "bye"}, {"reason", "user"}});
        shell_exit(0);
    } else if (id == "stop-draw") {
        turn_drawing_off(state);
    }
}

}  // namespace zeb
