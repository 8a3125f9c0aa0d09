/*
 * Brings up the host's tray icon, shortcuts and worker thread, then carries status out to the tray
 * and the extension and menu choices back in. The tray comes first in the start, so its failure
 * returns before a state is published or a thread begins. The callbacks and the thread each hold a
 * copy of the state.
 */
#include "host/status.h"

#include "host/draw.h"
#include "host/framing.h"
#include "host/share.h"
#include "host/shortcuts.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace zeb {

void set_status(const HostState& state, bool ok, const std::string& info) {
    std::string text = ok ? "Kreslí na: " + info : info;
    {
        std::lock_guard lock(state.status_item->mutex);
        if (const auto& item = state.status_item->value) {
            (void)shell_tray_set_item_text(item->tray_id, item->item_id, text);
        }
    }
    if (shell_tray_exists(kTrayId)) {
        (void)shell_tray_set_tooltip(kTrayId, "Quorvel Overlay – " + text);
    }
    // The extension gets the bare info: with ok and info "A" the tray reads "Kreslí na: A", the
    // message just "A".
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

Failure host_start_with(const std::optional<DemoRequest>& demo, const HostIo& io,
                        std::thread& thread) {
    HostState state = make_host_state(io.out);
    TrayOptions tray;
    tray.id = kTrayId;
    tray.tooltip = "Quorvel Overlay";
    tray.items = {{"status", "Čekám na sdílení obrazovky", false},
                  {"stop-draw", "Přestat kreslit (Esc)", true},
                  {"quit", "Ukončit Quorvel Overlay", true}};
    tray.on_menu = [state](const std::string& id) { handle_menu(state, id); };
    if (auto failure = shell_tray_create(tray)) return failure;
    {
        std::lock_guard lock(state.status_item->mutex);
        state.status_item->value = TrayItemRef{kTrayId, "status"};
    }
    // Before the shortcuts are registered, because on_shortcut ignores a key while there is no
    // managed state.
    set_managed_state(state);
    register_shortcuts(state, false);
    if (!demo) {
        std::FILE* in = io.in;
        // Captures copies, since this function returns while the thread runs on.
        thread = std::thread([state, in] { run_reader(state, in); });
    } else {
        auto label = demo->label;
        auto sleep = io.sleep;
        thread = std::thread([state, label, sleep] { run_demo(state, label, sleep); });
    }
    return std::nullopt;
}

Failure host_start(const std::optional<DemoRequest>& demo) {
    auto channel = system_take_message_channel();
    std::thread thread;
    auto failure = host_start_with(demo, HostIo{channel.in, channel.out, sleep_real}, thread);
    // Not joinable when the start failed before making a thread; destroying a joinable std::thread
    // would terminate the process.
    if (thread.joinable()) thread.detach();
    return failure;
}

}  // namespace zeb
