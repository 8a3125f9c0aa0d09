// The extension of the web process that runs the program's scripts in its pages (page_scripts.h).

#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "platform/linux/web_process/page_scripts.h"

namespace zeb::gtk {

namespace {

constexpr const char* kContextKey = "zeb-main-frame-context";

// The script context of the page's main frame, kept on the page from the moment the frame's
// window object is made for a document.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    g_object_set_data_full(G_OBJECT(page), kContextKey, context, g_object_unref);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(message), kRunScriptMessage) != 0) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kContextKey));
    if (context != nullptr && parameters != nullptr &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        gsize length = 0;
        const char* script = g_variant_get_string(parameters, &length);
        g_object_unref(jsc_context_evaluate(context, script, static_cast<gssize>(length)));
        // A script that threw must not fail the next one.
        jsc_context_clear_exception(context);
    }
    webkit_user_message_send_reply(message, webkit_user_message_new(kRunScriptMessage, nullptr));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

}  // namespace zeb::gtk

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(
    WebKitWebExtension* extension) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(zeb::gtk::on_window_object_cleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(zeb::gtk::on_page_created), nullptr);
}
