#pragma once

// What the web views of the Windows shell are made of, apart from the web view itself: the
// origin the embedded pages are served on, the rule that keeps a view on it, the responses to
// its requests, the script of the bridge between window.__zebInvoke and the web view's messages,
// and the queue that keeps scripts in call order until a view can take them.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace zeb::webview2 {

// The embedded pages live here and nowhere else. A reserved name: no request to it can leave
// the machine, even if one escaped the filter.
inline constexpr std::string_view kPageOrigin = "https://zeb.example/";

// "index.html" → "https://zeb.example/index.html".
std::string page_url(const std::string& page);
// True for addresses on the page origin; every other navigation is cancelled.
bool inside_embedded_pages(std::string_view uri);
// The path a request on the page origin asks for, without query or fragment: "/index.html".
std::string requested_path(std::string_view uri);

// One answer to a request on the page origin, as the web view takes it.
struct WebResponse {
    int status = 200;
    std::string reason;
    std::string headers;  // "Name: value" lines joined by CR LF
    std::string body;
};
// The embedded page with its type and policy, or 404 when there is none.
WebResponse web_response(const std::optional<ServedPage>& page);

// Defines window.__zebInvoke (platform/common/page_bridge.h) on the web view's messages: the
// page posts each call, and the program posts the reply back.
std::string bridge_script();

// Scripts handed over while the view has no loaded page wait here, in call order.
struct ScriptQueue {
    bool ready = false;
    std::deque<std::string> waiting;
};
// Runs the script at once when the view is ready, else keeps it.
void queue_script(ScriptQueue& queue, std::string script,
                  const std::function<void(const std::string&)>& run);
// The view is ready: runs the waiting scripts in order, and later ones at once.
void release_scripts(ScriptQueue& queue, const std::function<void(const std::string&)>& run);
// The view's page is going (a navigation started, or its process ended): scripts wait again.
void hold_scripts(ScriptQueue& queue);

// %LOCALAPPDATA%\ZEBOverlay\WebView2, where the web views keep their profile; a failure
// without LOCALAPPDATA, as the profile must never land beside the program.
Expected<std::filesystem::path> user_data_folder();

}  // namespace zeb::webview2
