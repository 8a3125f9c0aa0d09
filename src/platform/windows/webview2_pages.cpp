/*
 * Gives the embedded pages their addresses and answers, and keeps scripts in order until a page
 * can take them. A request's address goes through requested_path to become a path, and the page
 * found for it goes through web_response. A ScriptQueue has two states: after hold_scripts,
 * queue_script stores what it gets; release_scripts drains the store and lets later scripts
 * straight through.
 */
#include "platform/windows/webview2_pages.h"

#include "platform/common/page_bridge.h"
#include "platform/system.h"

namespace zeb::webview2 {

namespace {

// How the bridge's messages leave the page and how their replies come back.
constexpr const char* kEngine = R"js((() => {
  const webview = window.chrome && window.chrome.webview;
  return webview && {
    post: (message) => webview.postMessage(message),
    listen: (settle) => webview.addEventListener("message", (event) => settle(event.data)),
  };
})())js";

}  // namespace

std::string bridge_script() {
    return bridge::bridge_script(kEngine);
}

std::string page_url(const std::string& page) {
    return std::string(kPageOrigin) + page;
}

bool inside_embedded_pages(std::string_view uri) {
    // The origin's closing slash is part of the match, so a longer host name that merely begins
    // the same is refused.
    return uri.starts_with(kPageOrigin);
}

std::string requested_path(std::string_view uri) {
    if (!inside_embedded_pages(uri)) return {};
    // Starting at the origin's last character keeps its slash as the path's first:
    // "index.html?x=1" after the origin gives "/index.html".
    std::string_view rest = uri.substr(kPageOrigin.size() - 1);
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

WebResponse web_response(const std::optional<ServedPage>& page) {
    if (!page) return {404, "Not Found", "Content-Type: text/plain; charset=utf-8", "not found"};
    std::string headers = "Content-Type: " + page->content_type;
    // An empty policy adds no header line.
    if (!page->content_security_policy.empty()) {
        headers += "\r\nContent-Security-Policy: " + page->content_security_policy;
    }
    return {200, "OK", std::move(headers), page->body};
}

void queue_script(ScriptQueue& queue, std::string script,
                  const std::function<void(const std::string&)>& run) {
    if (queue.ready) {
        run(script);
    } else {
        queue.waiting.push_back(std::move(script));
    }
}

void release_scripts(ScriptQueue& queue, const std::function<void(const std::string&)>& run) {
    queue.ready = true;
    while (!queue.waiting.empty()) {
        // The script leaves the queue before it runs, so run may change the queue without touching
        // the string it was given.
        std::string script = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        run(script);
    }
}

void hold_scripts(ScriptQueue& queue) {
    queue.ready = false;
}

Expected<std::filesystem::path> user_data_folder() {
    auto local = system_user_data_dir();
    if (!local) return Expected<std::filesystem::path>::fail(local.error + " is not set");
    return Expected<std::filesystem::path>::ok(*local.value / "ZEBOverlay" / "WebView2");
}

}  // namespace zeb::webview2
