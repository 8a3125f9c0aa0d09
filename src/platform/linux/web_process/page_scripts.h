#pragma once

// Scripts handed to the pages through a small extension of the web process: the program sends
// each script as a user message to the view's page, and the extension runs it in the page's main
// frame and replies once it has run. The engine's own script evaluation turns every result into
// a value of a script context kept for that purpose in both processes, and tears that context's
// whole machine down 10 s after its last use: a burst of work in an overlay that shows nothing.

namespace zeb::gtk {

// The user message: its parameter is the script as a string; the reply carries nothing.
inline constexpr const char* kRunScriptMessage = "zeb-run-script";
// The extension's folder, beside the web engine module, and its file there.
inline constexpr const char* kPageScriptsFolder = "web-extensions";
inline constexpr const char* kPageScriptsFile = "zeb-overlay-page.so";

}  // namespace zeb::gtk
