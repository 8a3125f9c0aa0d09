/*
 * Serves the test pages from strings, records what the pages and the shell report, and lets a test
 * wait for it. A page's script sends a command, handle_command appends it to one mutex-guarded
 * list, and a test blocked in wait_for_record wakes to look for its entry. Work on toolkit objects
 * goes through on_loop, which posts it to the loop thread and blocks until it has run. The X11
 * helpers ask the server over a connection of their own, so they see its state rather than the
 * toolkit's.
 */
#include "linux_gui/gui_test_support.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <utility>

#include "host/host_state.h"
#include "host/page_commands.h"
#include "platform/common/loop_tasks.h"
#include "platform/linux/shell_state.h"
#include "poll_until.h"

namespace zeb::gui_test {

namespace {

constexpr auto kDeadline = std::chrono::seconds(20);
constexpr const char* kPagePolicy = "default-src 'self'; script-src 'self' 'unsafe-inline'";

const char* kPageHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"></head><body><script src="page.js"></script></body></html>)";
// The policy served with this page lacks 'unsafe-inline', so the engine refuses the inline script
// and no "inline" command arrives, while page.js still reports "loaded".
const char* kCspHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"></head><body>
<script>window.__zebInvoke('inline', {});</script><script src="page.js"></script>
</body></html>)";
// JSON has no undefined, so a page without an init script reports init as null.
const char* kPageJs = R"(
window.addEventListener('pointerdown', (e) => window.__zebInvoke('pointer', {x: e.screenX}));
window.__zebInvoke('loaded', {init: window.__init ?? null, href: location.href});
)";

struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Recorded> entries;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

// The host state of the page commands, writing to a file of its own.
HostState& host_state() {
    // Opened for update, so what the commands write can be read back through the same stream.
    static std::FILE* out = std::tmpfile();
    static HostState state = make_host_state(out);
    return state;
}

}  // namespace

ShellConfig test_config() {
    ShellConfig config;
    config.identifier = "org.example.zeb-gui-test";
    config.product_name = "Zeb GUI Test";
    config.version = "0.0.1";
    config.log = [](const std::string& line) { record({"", "log", line, shell_on_loop_thread()}); };
    config.serve = [](const std::string& path) -> std::optional<ServedPage> {
        if (path == "/page.html") return ServedPage{kPageHtml, "text/html", kPagePolicy};
        if (path == "/csp.html") {
            return ServedPage{kCspHtml, "text/html", "default-src 'self'; script-src 'self'"};
        }
        if (path == "/page.js") return ServedPage{kPageJs, "text/javascript", ""};
        return std::nullopt;
    };
    return config;
}

CommandReply handle_command(const std::string& label, const std::string& command,
                            const std::string& args_json) {
    if (command.starts_with("cmd_")) {
        return run_page_command_text(host_state(), label, command, args_json);
    }
    // With exceptions off, malformed JSON gives a discarded value instead of throwing into the
    // shell.
    auto args = nlohmann::json::parse(args_json, nullptr, false);
    if (command == "echo") return CommandReply::ok(args);
    if (command == "fail") return CommandReply::fail("refused: " + args.value("why", ""));
    record({label, command, args, shell_on_loop_thread()});
    return CommandReply::ok(nullptr);
}

// Each call returns the whole output from the start, not what is new since the last call. Reading
// stops only at end of file, which leaves the position at the end, where the next write belongs.
std::string host_output() {
    (void)out_drain(*host_state().out, std::chrono::seconds(5));
    std::FILE* out = host_state().out->file;
    std::fflush(out);
    std::rewind(out);
    std::string bytes;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) bytes.push_back(char(c));
    return bytes;
}

void record(Recorded entry) {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    r.entries.push_back(std::move(entry));
    r.changed.notify_all();
}

std::vector<Recorded> recorded() {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    return r.entries;
}

// Entries are never cleared and the scan starts at the oldest, so one recorded before the call
// matches too: nothing is missed between an action and the wait, but a reused label can match an
// earlier window's entry. The match runs with the recorder locked and must not call record() or
// recorded().
std::optional<Recorded> wait_for_record(const std::function<bool(const Recorded&)>& match) {
    auto& r = recorder();
    std::unique_lock lock(r.mutex);
    std::optional<Recorded> found;
    r.changed.wait_for(lock, kDeadline, [&] {
        for (const auto& e : r.entries) {
            if (match(e)) {
                found = e;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool eventually(const std::function<bool()>& condition) {
    return poll_until(condition, kDeadline, std::chrono::milliseconds(50));
}

WindowOptions test_window(const std::string& label, const std::string& page, WindowOptions base) {
    // The fields set below replace those of the base, its size included; a caller who wants
    // another size sets it on the result.
    WindowOptions o = std::move(base);
    o.label = label;
    o.page = page;
    o.title = "test " + label;
    o.width = 320;
    o.height = 200;
    o.on_page_loaded = [](const std::string& l) {
        record({l, "page-loaded", nullptr, shell_on_loop_thread()});
    };
    return o;
}

// Throws because the ASSERT macros need a function returning void; GoogleTest reports the
// exception as a failure of the test.
Recorded open_loaded(const WindowOptions& options) {
    auto failure = shell_create_window(options);
    if (failure) throw std::runtime_error(*failure);
    auto loaded = wait_for_record(
        [&](const Recorded& r) { return r.label == options.label && r.command == "loaded"; });
    if (!loaded) throw std::runtime_error("the page of " + options.label + " did not load");
    return *loaded;
}

void on_loop(const std::function<void()>& f) {
    std::promise<void> done;
    loop::post_to_loop([&] {
        f();
        done.set_value();
    });
    // Blocking here keeps f and the promise, both captured by reference, alive until the task has
    // used them.
    done.get_future().get();
}

Display* x_display() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

Window x_window(const std::string& label) {
    Window id = 0;
    on_loop([&] {
        ShellWindow* w = find_window(label);
        // A widget that is not yet realized has no GdkWindow, so the id stays 0 for it as for an
        // unknown label.
        GdkWindow* gdk = w ? gtk_widget_get_window(GTK_WIDGET(w->window)) : nullptr;
        if (gdk) id = GDK_WINDOW_XID(gdk);
    });
    return id;
}

bool x_viewable(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x_display(), window, &attributes)) return false;
    // IsViewable also needs every ancestor mapped, so a window inside a hidden frame does not
    // count.
    return attributes.map_state == IsViewable;
}

ScreenRect x_frame_of(Window client) {
    Display* d = x_display();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window top = client;
    // Climb to the child of the root: the window manager's frame.
    for (;;) {
        // For a client inside a frame, the first pass finds the frame as parent and climbs; the
        // second finds the root and stops. Only the parent is wanted, but the child list is
        // allocated by Xlib and has to be freed.
        XQueryTree(d, top, &root, &parent, &children, &count);
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    XWindowAttributes a;
    XGetWindowAttributes(d, top, &a);
    // X gives the size without the border but the position of the border's outer corner: a width
    // of 400 with a border of 1 makes 402.
    return ScreenRect{double(a.x), double(a.y), double(a.width + 2 * a.border_width),
                      double(a.height + 2 * a.border_width)};
}

}  // namespace zeb::gui_test
