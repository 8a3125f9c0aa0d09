// The application: GTK start, the event loop with its start-up hook, and the ways it ends.

#include "platform/common/loop_tasks.h"
#include "platform/common/shell_calls.h"
#include "platform/common/shell_state.h"
#include "platform/linux/shell_state.h"
#include "platform/shell.h"

namespace zeb {

namespace {

// Made by shell_run before the loop counts as running, and never freed: a late end_loop from
// another thread may still reach it.
GMainLoop* main_loop = nullptr;

// The program name the desktop matches windows and the desktop entry by: the last part of the
// reverse-domain identifier ("zeb-overlay").
std::string program_name(const std::string& identifier) {
    auto dot = identifier.rfind('.');
    return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

bool start_gtk(const ShellConfig& config) {
    // Positioning, keep-above and key grabs need X11; under Wayland this means XWayland.
    gdk_set_allowed_backends("x11");
    g_set_prgname(program_name(config.identifier).c_str());
    g_set_application_name(config.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return false;
    gtk::register_icons();
    return true;
}

}  // namespace

void end_loop() {
    g_main_loop_quit(main_loop);
}

Failure shell_build(const ShellConfig& config) {
    // GTK starts once in the process, also where a test builds the shell again for another loop.
    static const bool gtk_started = start_gtk(config);
    if (!gtk_started) return "cannot open the X11 display";
    loop::start_loop_tasks();
    shell_state().config = config;
    return std::nullopt;
}

Expected<int> shell_run(const std::function<Failure()>& on_ready) {
    auto& s = shell_state();
    main_loop = g_main_loop_new(nullptr, FALSE);
    Failure ready_failure;
    struct Start {
        const std::function<Failure()>* on_ready;
        Failure* failure;
    } start{&on_ready, &ready_failure};
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* st = static_cast<Start*>(data);
            *st->failure = (*st->on_ready)();
            if (*st->failure) {
                end_loop();
            } else {
                // Once the start-up hook is done (the host has said hello), the windows'
                // icons. The web engine waits for the first window: until a share, which may
                // never come in a call, the program holds none of it (web_engine.h).
                g_idle_add_full(
                    G_PRIORITY_LOW,
                    [](gpointer) -> gboolean {
                        gtk::install_default_icon();
                        return G_SOURCE_REMOVE;
                    },
                    nullptr, nullptr);
            }
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    s.running = true;
    g_main_loop_run(main_loop);
    s.running = false;
    loop::close_loop_tasks();
    if (ready_failure) return Expected<int>::fail(*ready_failure);
    return Expected<int>::ok(s.exit_code.load());
}

}  // namespace zeb
