#include "host/tray_menu.h"

#include "host/drawing.h"
#include "host/framing.h"
#include "host/log.h"
#include "host/monitor_move.h"
#include "host/monitor_notice.h"
#include "host/tray_status.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "product.h"

namespace zeb {

Failure create_tray(const HostState& state) {
    TrayOptions tray;
    tray.id = kTrayId;
    tray.tooltip = kProductName;
    tray.items = {{kStatusItem, "Čekám na sdílení obrazovky", false},
                  {"stop-draw", "Přestat kreslit (Esc)", true},
                  {"quit", std::string("Ukončit ") + kProductName, true}};
    // Where the share names no monitor, the presenter may correct the choice.
    if (system_wayland_session())
        tray.items.insert(tray.items.end() - 1, {kMoveMonitorItem, kMoveMonitorText, true});
    tray.on_menu = [state](const std::string& id) { handle_menu(state, id); };
    // Without a tray the menu is out of reach; the log tells whoever looks why.
    tray.on_unseen = [](const std::string& why) {
        write_log("the tray icon cannot be shown: " + why);
    };
    return shell_tray_create(tray);
}

void handle_menu(const HostState& state, const std::string& id) {
    if (id == "quit") {
        send_message(state, {{"t", "bye"}, {"reason", "user"}});
        shell_exit(0);
    } else if (id == "stop-draw") {
        turn_drawing_off(state);
    } else if (id == kMoveMonitorItem) {
        move_to_next_monitor_by_hand(state);
    }
}

}  // namespace zeb
