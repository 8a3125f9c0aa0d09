#pragma once

// The web engine's part of the shell. It lives in a module of its own (zeb-overlay-web.so) that
// the shell loads when the first window is made: loading WebKitGTK and the libraries it needs
// takes over 100 ms, which the program's start, and so its hello to the browser, would otherwise
// wait for; and the engine with its web and network processes holds well over 100 MiB, which a
// call in which nobody shares never needs. Started on demand, it shows the first share's frame
// within a few hundred milliseconds (docs/linux-rendering.md).
// The module's calls take and give GTK widgets only; every call runs on the loop thread.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/common/page_bridge.h"
#include "platform/shell.h"

namespace zeb::gtk {

using bridge::CommandAnswer;

// What a window's view is made with.
struct WebViewSetup {
    std::string label;
    std::string init_script;  // run in the main frame before the page's scripts
    bool transparent = false;
    // Each time the page has finished loading, with the view.
    std::function<void(GtkWidget* view)> on_loaded;
    // The page's web process has ended; the view stays, empty, until its page is loaded again.
    std::function<void(GtkWidget* view)> on_process_ended;
    CommandAnswer on_command;
};

// What the program lends the module: the fix of the engine's software backing store, which must
// live in the program (backing_store/backing_store_fix.h), and the shell's remaking of its views.
struct EngineHost {
    void (*start_backing_store_fix)(void (*on_fault)(const std::string& why), void (*on_update)());
    // Gives every window a new view with its page, as after a lost web process: the engine does
    // not reliably change how a view that exists renders.
    void (*remake_views)();
};

struct WebEngine {
    // Makes the engine that every view shares, with the embedded pages and developer tools of
    // the configuration, chooses how it renders, and starts its web process ahead of the first
    // page. Called once, before the other calls.
    void (*start)(const ShellConfig& config, const EngineHost& host);
    // A new view, not yet in a window and with no page.
    GtkWidget* (*new_view)(const WebViewSetup& setup);
    // Loads the embedded page ("index.html") into the view.
    void (*load_page)(GtkWidget* view, const std::string& page);
    // Hands the script to the view's page; `done` runs once the page has run it, failed to, or
    // lost its process.
    void (*run_script)(GtkWidget* view, const std::string& script, void (*done)());
};

// The module's one exported function; it returns the engine's calls.
inline constexpr const char* kWebEngineEntry = "zeb_web_engine";
using WebEngineEntry = const WebEngine* (*)();

// The engine, loaded and started on the first call (on the loop thread, by the first window);
// the error says why the module could not be loaded.
const Expected<const WebEngine*>& web_engine();
// The engine once a window has been made, which loaded it.
const WebEngine& loaded_web_engine();

}  // namespace zeb::gtk
