// The command channel on WebKitGTK: the bridge (platform/common/page_bridge.h) posts its
// messages to a script message handler with reply, and the reply of each is the host's answer.

#include "platform/common/page_bridge.h"
#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kHandlerName = "zeb";

// How the bridge's messages leave the page and how their replies come back.
constexpr const char* kEngine = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.zeb;
  let settle = () => {};
  return handler && {
    post: (message) => handler.postMessage(message).then((reply) => settle(reply)),
    listen: (f) => {
      settle = f;
    },
  };
})())js";

// The message as JSON text; empty when it cannot be written as JSON.
std::string message_json(JSCValue* message) {
    char* text = jsc_value_to_json(message, 0);
    // A value that cannot be written leaves an exception behind, which would fail later calls.
    if (!text) jsc_context_clear_exception(jsc_value_get_context(message));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto answer =
        bridge::answer_message(message_json(message), *static_cast<const CommandAnswer*>(data));
    if (!answer) {
        webkit_script_message_reply_return_error_message(reply, "a message needs an id");
        return TRUE;
    }
    JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), answer->c_str());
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
    add_document_start_script(manager, bridge::bridge_script(kEngine).c_str());
}

}  // namespace zeb::gtk
