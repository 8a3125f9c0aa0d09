// The page's and the view's steps of the paint trace (see paint_trace.h).

#include "platform/linux/paint_trace.h"
#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

constexpr const char* kHandlerName = "zebPaintTrace";

// Wraps the page's zebApply, its animation frames and its pointer motions; times are the page's
// epoch milliseconds. Every repaint of the pages starts by clearing its box, so a clearRect marks
// the frame or the pointer event in which the page painted.
constexpr const char* kPageScript = R"js((() => {
  const post = (step, x) => window.webkit.messageHandlers.zebPaintTrace.postMessage(
      {step, at: performance.timeOrigin + performance.now(), x});
  let painted = false;
  const clearRect = CanvasRenderingContext2D.prototype.clearRect;
  CanvasRenderingContext2D.prototype.clearRect = function (...args) {
    painted = true;
    return clearRect.apply(this, args);
  };
  const reportPainting = () => {
    if (painted) post("drawn");
    painted = false;
  };
  let apply;
  Object.defineProperty(window, "zebApply", {
    configurable: true,
    get: () => apply,
    set: (f) => {
      apply = (msg) => { post("apply"); return f(msg); };
    },
  });
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    painted = false;
    callback(time);
    reportPainting();
  });
  window.addEventListener("pointermove", (e) => {
    const samples = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    post("move", (samples.length > 0 ? samples[samples.length - 1] : e).clientX);
    painted = false;
  }, true);
  window.addEventListener("pointermove", reportPainting);
})();)js";

void on_page_step(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    JSCValue* step = jsc_value_object_get_property(message, "step");
    JSCValue* at = jsc_value_object_get_property(message, "at");
    JSCValue* x = jsc_value_object_get_property(message, "x");
    char* name = jsc_value_to_string(step);
    // The page's clock counts from the epoch; the difference of the two clocks now converts it.
    double offset_ms = static_cast<double>(g_get_real_time() - g_get_monotonic_time()) / 1000.0;
    std::optional<int> value;
    if (jsc_value_is_number(x)) value = static_cast<int>(jsc_value_to_double(x));
    paint_trace_step_at(name, static_cast<const char*>(data), jsc_value_to_double(at) - offset_ms,
                        value);
    g_free(name);
    g_object_unref(x);
    g_object_unref(at);
    g_object_unref(step);
}

gboolean on_motion(GtkWidget*, GdkEventMotion* motion, gpointer data) {
    paint_trace_step("input", static_cast<const char*>(data), static_cast<int>(motion->x));
    return FALSE;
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
    g_signal_connect_data(view, "motion-notify-event", G_CALLBACK(on_motion),
                          g_strdup(label.c_str()), free_label, GConnectFlags{});
    g_signal_connect_data(view, "draw", G_CALLBACK(on_drawn), g_strdup(label.c_str()), free_label,
                          G_CONNECT_AFTER);
    add_document_start_script(manager, kPageScript);
}

}  // namespace zeb::gtk
