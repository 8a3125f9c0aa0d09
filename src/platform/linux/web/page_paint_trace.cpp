// The page's and the view's steps of the paint trace (see paint_trace.h).

#include "platform/linux/paint_trace.h"
#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kHandlerName = "zebPaintTrace";

// Wraps the page's zebApply and its animation frames; times are the page's epoch milliseconds.
// Only the first frame after an apply is reported: that is the one that drew it.
constexpr const char* kPageScript = R"js((() => {
  const post = (step) => window.webkit.messageHandlers.zebPaintTrace.postMessage(
      {step, at: performance.timeOrigin + performance.now()});
  let applied = false;
  let apply;
  Object.defineProperty(window, "zebApply", {
    configurable: true,
    get: () => apply,
    set: (f) => {
      apply = (msg) => { post("apply"); applied = true; return f(msg); };
    },
  });
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    callback(time);
    if (applied) { applied = false; post("frame"); }
  });
})();)js";

void on_page_step(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    JSCValue* step = jsc_value_object_get_property(message, "step");
    JSCValue* at = jsc_value_object_get_property(message, "at");
    char* name = jsc_value_to_string(step);
    // The page's clock counts from the epoch; the difference of the two clocks now converts it.
    double offset_ms = static_cast<double>(g_get_real_time() - g_get_monotonic_time()) / 1000.0;
    paint_trace_step_at(name, static_cast<const char*>(data), jsc_value_to_double(at) - offset_ms);
    g_free(name);
    g_object_unref(at);
    g_object_unref(step);
}

gboolean on_drawn(GtkWidget*, cairo_t*, gpointer data) {
    paint_trace_step("draw", static_cast<const char*>(data));
    return FALSE;
}

}  // namespace

void attach_paint_trace(WebKitUserContentManager* manager, WebKitWebView* view,
                        const std::string& label) {
    if (!paint_trace_enabled()) return;
    auto free_label = [](gpointer data, GClosure*) { g_free(data); };
    webkit_user_content_manager_register_script_message_handler(manager, kHandlerName);
    std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_page_step),
                          g_strdup(label.c_str()), free_label, GConnectFlags{});
    g_signal_connect_data(view, "draw", G_CALLBACK(on_drawn), g_strdup(label.c_str()), free_label,
                          G_CONNECT_AFTER);
    add_document_start_script(manager, kPageScript);
}

}  // namespace zeb::gtk
