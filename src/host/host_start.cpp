/*
 * Brings the host up in two stages. Building the hooks takes the message channel and makes the
 * state; the start hook later sets up the tray and shortcuts, then starts one background thread,
 * the input reader or the demo. Each hook holds its own copy of the state, whose handles lead to
 * the same shared objects.
 */
#include "host/host_start.h"

#include "host/drawing.h"
#include "host/monitor_notice.h"
#include "host/page_commands.h"
#include "host/reader.h"
#include "host/shortcut_reach.h"
#include "host/shortcut_registration.h"
#include "host/tray_menu.h"
#include "platform/system.h"

namespace zeb {

Failure host_start_with(const HostState& state, const std::optional<DemoRequest>& demo,
                        const HostIo& io, std::thread& thread) {
    // A tray failure ends start-up before any shortcut is registered or thread started, leaving
    // `thread` empty.
    if (auto failure = create_tray(state)) return failure;
    watch_shortcut_reach(state);
    offer_move_shortcut(state);
    register_shortcuts(state);
    if (!demo) {
        std::FILE* in = io.in;
        // State and stream are captured by value because the thread can outlive this call.
        thread = std::thread([state, in] { run_reader(state, in); });
    } else {
        auto label = demo->label;
        auto sleep = io.sleep;
        thread = std::thread([state, label, sleep] { run_demo(state, label, sleep); });
    }
    return std::nullopt;
}

HostHooks host_hooks(const HostState& state, const HostIo& io) {
    HostHooks hooks;
    hooks.start = [state, io](const std::optional<DemoRequest>& demo) {
        std::thread thread;
        auto failure = host_start_with(state, demo, io, thread);
        // Destroying a joinable thread would terminate the process, and detaching an empty one
        // throws, which is the case after a failed start.
        if (thread.joinable()) thread.detach();
        return failure;
    };
    hooks.on_shortcut = [state](const Hotkey& hotkey, KeyEvent event) {
        run_shortcut(state, hotkey, event);
    };
    hooks.page_commands = [state](const std::string& window_label, const std::string& command,
                                  const std::string& args_json) {
        return run_page_command_text(state, window_label, command, args_json);
    };
    hooks.finish = [state] { (void)out_drain(*state.out, kOutExitDrain); };
    return hooks;
}

HostHooks make_host_hooks() {
    auto channel = system_take_message_channel();
    return host_hooks(make_host_state(channel.out), HostIo{channel.in, sleep_real});
}

}  // namespace zeb
