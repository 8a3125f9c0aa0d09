/*
 * Builds the script that gives a page its invoke function, and turns a message from that script
 * into a reply. answer_message parses the message, has run_command check its fields and call the
 * answer, then wraps the outcome under the request's id. The script looks that id up among its
 * waiting promises, so replies may arrive in any order.
 */
#include "platform/common/page_bridge.h"

#include <nlohmann/json.hpp>

namespace zeb::bridge {

namespace {

using nlohmann::json;

// The engine's way out stands in for ENGINE.
constexpr std::string_view kEngine = "ENGINE";
// Serialising comes before the id and the map entry, so arguments that JSON.stringify throws on
// reject the promise and leave nothing waiting. The entry is set before posting, so even an
// immediate reply finds it.
constexpr std::string_view kBridgeScript = R"js((() => {
  const engine = ENGINE;
  if (!engine) return;
  const waiting = new Map();
  let last = 0;
  engine.listen((reply) => {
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
      engine.post({ id, command, args: text });
    });
})();
)js";

CommandReply run_command(const json& request, const CommandAnswer& answer) {
    if (!request.contains("command") || !request["command"].is_string()) {
        return CommandReply::fail("a command needs a name");
    }
    auto args = request.find("args");
    if (args == request.end()) return answer(request["command"].get<std::string>(), "{}");
    if (!args->is_string()) return CommandReply::fail("the arguments must be JSON text");
    return answer(request["command"].get<std::string>(), args->get<std::string>());
}

}  // namespace

std::string bridge_script(std::string_view engine) {
    std::string script(kBridgeScript);
    script.replace(script.find(kEngine), kEngine.size(), engine);
    return script;
}

std::optional<std::string> answer_message(const std::string& message, const CommandAnswer& answer) {
    // With exceptions off, malformed text parses to a discarded value, which is no object and so
    // gets no reply.
    json request = json::parse(message, nullptr, false);
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_integer()) {
        return std::nullopt;
    }
    CommandReply outcome = run_command(request, answer);
    json reply = {{"id", request["id"]}, {"ok", outcome.value.has_value()}};
    if (outcome) {
        reply["value"] = *outcome.value;
    } else {
        reply["error"] = outcome.error;
    }
    // Invalid UTF-8 in a reply becomes U+FFFD; the default strict handler would throw.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace zeb::bridge
