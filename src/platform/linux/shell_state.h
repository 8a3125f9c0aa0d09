#pragma once

// The state of the GTK shell, shared by its files. Fields are touched on the loop thread only,
// except those under `known_mutex`.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace zeb::gtk {

struct ShellWindow {
    WindowOptions options;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Asked for but not yet confirmed by the window manager; a query answers with these, so a
    // read right after a change sees the change.
    std::optional<PhysicalPosition> pending_position;
    std::optional<PhysicalSize> pending_size;
};

struct Shell {
    ShellConfig config;
    CommandHandler command_handler;
    // The web engine, made on first use (see web_context()).
    WebKitWebContext* context = nullptr;
    WebKitSettings* settings = nullptr;
    WebKitWebView* process_anchor = nullptr;
    GMainLoop* loop = nullptr;
    std::atomic<bool> running = false;
    std::atomic<int> exit_code = 0;
    std::map<std::string, std::unique_ptr<ShellWindow>> windows;

    // Readable from any thread without waiting for the loop.
    std::mutex known_mutex;
    std::map<std::string, NativeWindow> known;  // label → X11 window id
};

Shell& shell();
// The window with the label, on the loop thread; null when there is none.
ShellWindow* find_window(const std::string& label);
// Gives a window that the user may not resize this size, in logical units.
void hold_size(ShellWindow& w, int width, int height);
// Our own window with the X11 id, on the loop thread; null when there is none.
GtkWindow* find_native_window(NativeWindow native);

// The web engine, made on the loop thread on first use: the context with the page scheme and the
// settings that every view shares. Making it costs tens of milliseconds, so start-up leaves it
// until after the start-up hook.
WebKitWebContext* web_context();
WebKitSettings* web_settings();
// A page-less view whose web process every window's view shares (views related to it): one
// process for all pages instead of one each. Made on first use, which starts that process.
WebKitWebView* process_anchor();
// Developer tools and the context menu: only in a debug build started with ZEB_DEVTOOLS.
bool developer_tools_enabled();

// The scheme of the embedded pages: "zeb://app/index.html".
inline constexpr const char* kPageScheme = "zeb";
inline constexpr const char* kPageOrigin = "zeb://app/";
// Registers the page scheme on the context and the security rules that go with it.
void register_page_scheme(WebKitWebContext* context);
// Keeps the view inside the embedded pages.
void restrict_navigation(WebKitWebView* view);
// Registers the command channel on the content manager of the window's view.
void attach_command_channel(WebKitUserContentManager* manager, const std::string& label);

// Lets pointer input through the window to the windows below (true) or keeps it (false).
void set_click_through(GtkWindow* window, bool through);

// The application icon: its embedded resources, found by name in the icon theme.
void register_icons();
// The icon in its sizes as every window's default. Decoding them takes tens of milliseconds, so
// this waits until the first window or until start-up is over; later calls do nothing.
void install_default_icon();

}  // namespace zeb::gtk
