#include "platform/windows/webview2_pages.h"

#include <nlohmann/json.hpp>

#include "platform/system.h"

namespace zeb::webview2 {

const char* const kBridgeScript = R"js((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const waiting = new Map();
  let last = 0;
  webview.addEventListener("message", (event) => {
    const reply = event.data;
    const call = reply && waiting.get(reply.id);
    if (!call) return;
    waiting.delete(reply.id);
    if (reply.ok) call.resolve(reply.value);
    else call.reject(new Error(reply.error));
  });
  // The arguments travel as their JSON text, which the host reads with its own depth bound.
  window.__zebInvoke = (command, args) =>
    new Promise((resolve, reject) => {
      const text = JSON.stringify(args ?? {});
      const id = ++last;
      waiting.set(id, { resolve, reject });
      webview.postMessage({ id, command, args: text });
    });
})();
)js";

std::string page_url(const std::string& page) {
    return std::string(kPageOrigin) + page;
}

bool inside_embedded_pages(std::string_view uri) {
    return uri.starts_with(kPageOrigin);
}

std::string requested_path(std::string_view uri) {
    if (!inside_embedded_pages(uri)) return {};
    std::string_view rest = uri.substr(kPageOrigin.size() - 1);
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

WebResponse web_response(const std::optional<ServedPage>& page) {
    if (!page) return {404, "Not Found", "Content-Type: text/plain; charset=utf-8", "not found"};
    std::string headers = "Content-Type: " + page->content_type;
    if (!page->content_security_policy.empty()) {
        headers += "\r\nContent-Security-Policy: " + page->content_security_policy;
    }
    return {200, "OK", std::move(headers), page->body};
}

namespace {

using nlohmann::json;

CommandReply run_command(const std::string& label, const json& request,
                         const CommandHandler& handler) {
    if (!request.contains("command") || !request["command"].is_string()) {
        return CommandReply::fail("a command needs a name");
    }
    if (!handler) return CommandReply::fail("no command handler");
    auto args = request.find("args");
    if (args == request.end()) return handler(label, request["command"].get<std::string>(), "{}");
    if (!args->is_string()) return CommandReply::fail("the arguments must be JSON text");
    return handler(label, request["command"].get<std::string>(), args->get<std::string>());
}

}  // namespace

std::optional<std::string> answer_bridge_message(const std::string& label,
                                                 const std::string& message,
                                                 const CommandHandler& handler) {
    json request = json::parse(message, nullptr, false);
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_integer()) {
        return std::nullopt;
    }
    CommandReply outcome = run_command(label, request, handler);
    json reply = {{"id", request["id"]}, {"ok", outcome.value.has_value()}};
    if (outcome) {
        reply["value"] = *outcome.value;
    } else {
        reply["error"] = outcome.error;
    }
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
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
        std::string script = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        run(script);
    }
}

Expected<std::filesystem::path> user_data_folder() {
    auto local = system_user_data_dir();
    if (!local) return local;
    return Expected<std::filesystem::path>::ok(*local.value / "ZEBOverlay" / "WebView2");
}

}  // namespace zeb::webview2
