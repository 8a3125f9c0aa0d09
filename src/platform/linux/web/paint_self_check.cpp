#include "platform/linux/web/paint_self_check.h"

#include <algorithm>
#include <cstring>

namespace zeb::gtk {

namespace {

constexpr int kSize = 8;
// Each step's time limit, long enough for a busy machine: the page's load waits for the web
// process to start, and the first picture may take a while.
constexpr gint64 kLoadLimitUs = 30 * G_USEC_PER_SEC;
constexpr gint64 kPixelLimitUs = 10 * G_USEC_PER_SEC;
// How long the cleared pixel may still show once the page has painted the clear. Far shorter
// than the time after which the engine throws an inactive view's picture away (10 s), stale
// pixels and all: a check that waited that long would pass without the fix.
constexpr gint64 kClearedGraceUs = G_USEC_PER_SEC;
// How often the view's picture is read until the check ends; each read wakes the loop.
constexpr guint kPollMs = 50;

constexpr const char* kPage =
    "<!DOCTYPE html><html><body style=\"margin:0;background:transparent\">"
    "<canvas id=\"c\" width=\"8\" height=\"8\" style=\"display:block\"></canvas></body></html>";
constexpr const char* kDraw =
    "const c = document.getElementById('c').getContext('2d');"
    "c.fillStyle = '#ff0000'; c.fillRect(0, 0, 8, 8);";
// The page says when the frame after the clear has been painted and handed to the view.
constexpr const char* kClear =
    "document.getElementById('c').getContext('2d').clearRect(0, 0, 8, 8);"
    "requestAnimationFrame(() => requestAnimationFrame(() =>"
    "    window.webkit.messageHandlers.zebPaintCheck.postMessage('cleared')));";
constexpr const char* kHandlerName = "zebPaintCheck";

enum class Step { loading, drawn, cleared };

struct SelfCheck {
    std::function<void(const std::optional<std::string>&)> done;
    WebKitSettings* settings = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    Step step = Step::loading;
    gint64 deadline = 0;
};

// The middle pixel of the view's own picture, as it would draw it on the screen.
guint32 shown_pixel(GtkWidget* view) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(picture);
    gtk_widget_draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    const unsigned char* row = cairo_image_surface_get_data(picture) +
                               (kSize / 2) * cairo_image_surface_get_stride(picture);
    guint32 pixel = 0;
    std::memcpy(&pixel, row + (kSize / 2) * 4, sizeof pixel);
    cairo_surface_destroy(picture);
    return pixel;
}

void finish(SelfCheck* check, const std::optional<std::string>& failure) {
    g_signal_handlers_disconnect_by_data(check->manager, check);
    g_object_unref(check->manager);
    gtk_widget_destroy(check->window);
    g_object_unref(check->settings);
    auto done = std::move(check->done);
    delete check;
    done(failure);
}

void run(SelfCheck* check, const char* script) {
    webkit_web_view_evaluate_javascript(check->view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean poll(gpointer data) {
    auto* check = static_cast<SelfCheck*>(data);
    if (check->step != Step::loading) {
        guint32 pixel = shown_pixel(GTK_WIDGET(check->view));
        if (check->step == Step::drawn && pixel == 0xffff0000) {
            check->step = Step::cleared;
            check->deadline = g_get_monotonic_time() + kPixelLimitUs;
            run(check, kClear);
        } else if (check->step == Step::cleared && pixel == 0) {
            finish(check, std::nullopt);
            return G_SOURCE_REMOVE;
        }
    }
    if (g_get_monotonic_time() < check->deadline) return G_SOURCE_CONTINUE;
    const char* why = check->step == Step::loading ? "its page did not load"
                      : check->step == Step::drawn ? "a drawn pixel never showed"
                                                   : "a cleared pixel stayed on the view";
    finish(check, std::string("software painting failed its check: ") + why);
    return G_SOURCE_REMOVE;
}

// The clear has been painted: from now on the pixel must go soon.
void on_cleared_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* check = static_cast<SelfCheck*>(data);
    if (check->step != Step::cleared) return;
    check->deadline = std::min(check->deadline, g_get_monotonic_time() + kClearedGraceUs);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* check = static_cast<SelfCheck*>(data);
    if (event != WEBKIT_LOAD_FINISHED || check->step != Step::loading) return;
    check->step = Step::drawn;
    check->deadline = g_get_monotonic_time() + kPixelLimitUs;
    run(check, kDraw);
}

}  // namespace

void check_software_painting(WebKitWebView* related,
                             std::function<void(const std::optional<std::string>& failure)> done) {
    auto* check = new SelfCheck;
    check->done = std::move(done);
    check->deadline = g_get_monotonic_time() + kLoadLimitUs;
    check->settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(check->settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    check->manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(check->manager, kHandlerName);
    std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(check->manager, signal.c_str(), G_CALLBACK(on_cleared_painted), check);
    check->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                               "settings", check->settings, "user-content-manager",
                                               check->manager, nullptr));
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(check->view, &clear);
    gtk_widget_set_size_request(GTK_WIDGET(check->view), kSize, kSize);
    check->window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(check->window), GTK_WIDGET(check->view));
    gtk_widget_show_all(check->window);
    g_signal_connect(check->view, "load-changed", G_CALLBACK(on_load_changed), check);
    webkit_web_view_load_html(check->view, kPage, "about:blank");
    g_timeout_add(kPollMs, poll, check);
}

}  // namespace zeb::gtk
