// The application: GTK start, the event loop with its start-up hook, and the ways it ends.

#include "platform/common/loop_tasks.h"
#include "platform/linux/shell_state.h"
#include "platform/shell.h"

namespace zeb {

using gtk::shell;

namespace gtk {

Shell& shell() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Shell;
    return *instance;
}

}  // namespace gtk

namespace {

// The program name the desktop matches windows and the desktop entry by: the last part of the
// reverse-domain identifier ("zeb-overlay").
std::string program_name(const std::string& identifier) {
    auto dot = identifier.rfind('.');
    return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

}  // namespace

Failure shell_build(const ShellConfig& config) {
    // Positioning, keep-above and key grabs need X11; under Wayland this means XWayland.
    gdk_set_allowed_backends("x11");
    g_set_prgname(program_name(config.identifier).c_str());
    g_set_application_name(config.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open the X11 display";
    loop::start_loop_tasks();
    shell().config = config;
    gtk::register_icons();
    return std::nullopt;
}

// Set before the loop runs, possibly before the shell is built: stored directly.
void shell_set_command_handler(CommandHandler handler) {
    shell().command_handler = std::move(handler);
}

Expected<int> shell_run(const std::function<Failure()>& on_ready) {
    auto& s = shell();
    s.loop = g_main_loop_new(nullptr, FALSE);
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
                g_main_loop_quit(shell().loop);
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
    g_main_loop_run(s.loop);
    s.running = false;
    loop::close_loop_tasks();
    if (ready_failure) return Expected<int>::fail(*ready_failure);
    return Expected<int>::ok(s.exit_code.load());
}

// Once the loop has ended, the main thread is ending the process and sends what is queued
// first: a later request, such as the reader's at the end of its input after a "stop", must
// not cut that short.
void shell_exit(int code) {
    auto& s = shell();
    if (!s.running) return;
    s.exit_code = code;
    g_main_loop_quit(s.loop);
}

bool shell_on_loop_thread() {
    return loop::on_loop_thread();
}

void shell_wait_for_room() {
    loop::wait_for_room();
}

}  // namespace zeb
