// The command channel: page scripts call window.__zebInvoke(command, args), which posts to a
// script message handler with reply; the command handler's answer resolves or rejects the
// promise that postMessage returned.

#include <nlohmann/json.hpp>

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kHandlerName = "zeb";

// The bridge every page gets at document start, before its own scripts. It is the only way the
// pages reach the host: the message carries the command name and its named arguments.
constexpr const char* kBridgeScript =
    "window.__zebInvoke = (command, args) =>\n"
    "    window.webkit.messageHandlers.zeb.postMessage({command, args: args ?? {}});\n";

// The property's value as JSON text; empty when it cannot be written as JSON.
std::string property_json(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    char* text = jsc_value_to_json(value, 0);
    // A value too deep to write leaves an exception behind, which would fail later calls.
    if (!text) jsc_context_clear_exception(jsc_value_get_context(value));
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
}

// The command name is read here; the arguments go to the handler as the page's JSON text.
CommandReply run_command(const CommandAnswer& answer, JSCValue* message) {
    JSCValue* command =
        jsc_value_is_object(message) ? jsc_value_object_get_property(message, "command") : nullptr;
    char* name = command && jsc_value_is_string(command) ? jsc_value_to_string(command) : nullptr;
    if (command) g_object_unref(command);
    if (!name) return CommandReply::fail("a command needs a name");
    std::string command_name = name;
    g_free(name);
    return answer(command_name, property_json(message, "args"));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    CommandReply outcome = run_command(*static_cast<const CommandAnswer*>(data), message);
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

void attach_command_channel(WebKitUserContentManager* manager, CommandAnswer on_command) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(on_message), new CommandAnswer(std::move(on_command)),
        [](gpointer data, GClosure*) { delete static_cast<CommandAnswer*>(data); },
        GConnectFlags{});
    add_document_start_script(manager, kBridgeScript);
}

}  // namespace zeb::gtk
