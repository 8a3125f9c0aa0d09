#pragma once

// The WebView2 web view of a shell window: one environment for the process, a controller per
// window, the embedded pages on their origin, the command bridge and script evaluation. Every
// function runs on the loop thread.

#include <windows.h>

#include <memory>
#include <string>

#include "platform/shell.h"
#include "platform/windows/webview2_pages.h"

struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2Environment;

namespace zeb::webview2 {

struct WebView {
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    // The environment that made the view, which makes the answers to its requests.
    ICoreWebView2Environment* environment = nullptr;
    // Scripts wait until the view's page has loaded.
    ScriptQueue scripts;
    // Scripts handed to the view that it has not reported run yet; shared with their completions,
    // which may come after the view has gone. A lost page's count is replaced by a new one.
    std::shared_ptr<int> running = std::make_shared<int>(0);
    // The page loaded while its window was hidden: the next show repaints it.
    bool loaded_hidden = false;
};

// Starts the web view of the window; it arrives later, when the runtime has made it, and the
// shell is told through win32::view_settled whether it could be made. Fails at once when the
// runtime cannot be started: the loader or the runtime is missing.
Failure start(HWND window, const WindowOptions& options);
// Runs the script in the page, after those handed over before; scripts handed over while the
// view has no loaded page (before it arrives, while a page loads) run once it has loaded. A script
// handed to the view is outstanding work of the loop (loop_tasks.h) until the view reports it run.
void eval(WebView& web, std::string script);
// The window's client area changed: the view follows it.
void fit(WebView& web, HWND window);
// The window has been shown: the view is made visible, fitted, and told where its window is now.
void shown(WebView& web, HWND window);
// The window has been hidden.
void hidden(WebView& web);
// The window has moved on the screen: the view's pop-ups and input follow it.
void moved(WebView& web);
// The window is going: its view closes.
void close(WebView& web);

}  // namespace zeb::webview2
