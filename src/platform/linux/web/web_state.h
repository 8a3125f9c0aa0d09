#pragma once

// The state of the web engine module, shared by its files; touched on the loop thread only.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/linux/web_engine.h"

namespace zeb::gtk {

struct WebState {
    ShellConfig config;
    WebKitWebContext* context = nullptr;
    WebKitSettings* settings = nullptr;
    // A page-less view whose web process every window's view shares (views related to it): one
    // process for all pages instead of one each.
    WebKitWebView* process_anchor = nullptr;
    // Software painting was chosen: the views paint so unless its check fails.
    bool software = false;
    // The shell's remaking of its views, for when software painting is given up.
    void (*remake_views)() = nullptr;
    // The web process runs the program's scripts through its extension (script_runs.cpp).
    bool page_scripts = false;
};

WebState& web_state();
// Writes one line to the program's log.
void log_line(const std::string& line);

// Makes the context, the settings and the process anchor, which starts the web process, and
// chooses how the views render.
void start_engine(const ShellConfig& config, const EngineHost& host);
// Chooses how the views render and sets it on the settings before any view exists
// (web_rendering.h). In software it returns why, for check_rendering; otherwise it logs the
// choice.
std::optional<std::string> start_rendering(const EngineHost& host);
// Has the web process load the extension that runs the program's scripts, where it is
// installed; before the web process starts.
void start_page_scripts();
// Checks software painting in the background, in the web process of the process anchor, and
// logs the outcome; the views composite from then on if it fails.
void check_rendering(const std::string& why);

// The scheme of the embedded pages: "zeb://app/index.html".
inline constexpr const char* kPageScheme = "zeb";
inline constexpr const char* kPageOrigin = "zeb://app/";
// Registers the page scheme on the context and the security rules that go with it.
void register_page_scheme(WebKitWebContext* context);
// Keeps the view inside the embedded pages.
void restrict_navigation(WebKitWebView* view);
// Adds a script that runs in the main frame before the page's own scripts.
void add_document_start_script(WebKitUserContentManager* manager, const char* source);
// Registers the command channel on the content manager of a view, answered by `on_command`.
void attach_command_channel(WebKitUserContentManager* manager, CommandAnswer on_command);
// With ZEB_PAINT_TRACE set, attaches the page-side steps and the paint step to a view.
void attach_paint_trace(WebKitUserContentManager* manager, WebKitWebView* view,
                        const std::string& label);

// Painted in software, the window of the view paints each update of the view's backing store
// right away. The toolkit would show it at its next frame: when the update answers a pointer
// motion, which the toolkit hands out at the start of a frame, that is nearly a whole frame later.
// Pointer motions still come at the toolkit's pace, and whatever else needs the window drawn
// (being shown, uncovered) still waits for its frame.
void paint_updates_at_once(GtkWidget* view);
// The backing store fix's word that an update of a store starts (backing_store_fix.h).
void store_update_starts();

// The module's calls.
GtkWidget* new_view(const WebViewSetup& setup);
void load_page(GtkWidget* view, const std::string& page);
void run_script(GtkWidget* view, const std::string& script, void (*done)());

}  // namespace zeb::gtk
