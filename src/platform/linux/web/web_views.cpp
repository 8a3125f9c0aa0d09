// The views that show the pages: made with the window's scripts and command channel, and given
// their page.

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

// The view's callbacks, kept as long as the view.
struct ViewEvents {
    std::function<void(GtkWidget*)> on_loaded;
    std::function<void(GtkWidget*)> on_process_ended;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* events = static_cast<ViewEvents*>(data);
    if (event == WEBKIT_LOAD_FINISHED && events->on_loaded) events->on_loaded(GTK_WIDGET(view));
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    auto* events = static_cast<ViewEvents*>(data);
    if (events->on_process_ended) events->on_process_ended(GTK_WIDGET(view));
}

// While its window is not active, the engine throws a software-painted view's picture away every
// few seconds and paints it anew at the next change, which then takes several times as long. A
// click-through overlay is never active, so its window is told once that it has the focus.
void tell_window_it_is_active(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    if (!gtk_widget_is_toplevel(window) || native == nullptr) return;
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(native));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gtk_widget_send_focus_change(window, focus);
    gdk_event_free(focus);
}

void on_first_map(GtkWidget* view, gpointer) {
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_map), nullptr);
    tell_window_it_is_active(gtk_widget_get_toplevel(view));
}

}  // namespace

void add_document_start_script(WebKitUserContentManager* manager, const char* source) {
    WebKitUserScript* script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

GtkWidget* new_view(const WebViewSetup& setup) {
    const auto& s = web_state();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    attach_command_channel(manager, setup.on_command);
    if (!setup.init_script.empty()) add_document_start_script(manager, setup.init_script.c_str());
    // Related to the anchor: every page shares its web process.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                              s.process_anchor, "user-content-manager", manager,
                                              "settings", s.settings, nullptr));
    attach_paint_trace(manager, view, setup.label);
    g_object_unref(manager);
    restrict_navigation(view);
    if (s.software) paint_updates_at_once(GTK_WIDGET(view));
    if (setup.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
        if (s.software) g_signal_connect(view, "map", G_CALLBACK(on_first_map), nullptr);
    }
    if (!s.config.developer_tools) {
        g_signal_connect(view, "context-menu", G_CALLBACK(+[] { return TRUE; }), nullptr);
    }
    auto* events = new ViewEvents{setup.on_loaded, setup.on_process_ended};
    g_object_set_data_full(G_OBJECT(view), "zeb-view-events", events,
                           [](gpointer data) { delete static_cast<ViewEvents*>(data); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), events);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), events);
    return GTK_WIDGET(view);
}

void load_page(GtkWidget* view, const std::string& page) {
    std::string uri = std::string(kPageOrigin) + page;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
}

}  // namespace zeb::gtk
