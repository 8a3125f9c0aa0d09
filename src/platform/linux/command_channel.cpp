// The command channel: page scripts call window.__zebInvoke(command, args), which posts to a
// script message handler with reply; the command handler's answer resolves or rejects the
// promise that postMessage returned.

#include <nlohmann/json.hpp>

#include "platform/linux/shell_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kHandlerName = "zeb";

// The bridge every page gets at document start, before its own scripts. It is the only way the
// pages reach the host: the message carries the command name and its named arguments.
constexpr const char* kBridgeScript =
    "window.__zebInvoke = (command, args) =>\n"
    "    window.webkit.messageHandlers.zeb.postMessage({command, args: args ?? {}});\n";

std::string json_text(JSCValue* value) {
    char* text = jsc_value_to_json(value, 0);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

CommandReply run_command(const std::string& label, JSCValue* message) {
    auto request = nlohmann::json::parse(json_text(message), nullptr, false);
    if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
        return CommandReply::fail("a command needs a name");
    }
    const CommandHandler& handler = shell().command_handler;
    if (!handler) return CommandReply::fail("no command handler");
    nlohmann::json args = request.value("args", nlohmann::json::object());
    return handler(label, request["command"].get<std::string>(), args);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    CommandReply outcome = run_command(static_cast<const char*>(data), message);
    if (!outcome) {
        webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
        return TRUE;
    }
    std::string text = outcome.value->dump();
    JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

}  // namespace

void attach_command_channel(WebKitUserContentManager* manager, const std::string& label) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(on_message), g_strdup(label.c_str()),
        [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags{});
    WebKitUserScript* bridge =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, bridge);
    webkit_user_script_unref(bridge);
}

}  // namespace zeb::gtk
