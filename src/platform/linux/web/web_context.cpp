// The web engine behind every view: one context, one set of settings, one web process.

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

WebKitSettings* page_settings(bool developer_tools) {
    WebKitSettings* settings = webkit_settings_new();
    // Standard output is the native-messaging channel: console lines must never reach it.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    return settings;
}

}  // namespace

void log_line(const std::string& line) {
    if (web_state().config.log) web_state().config.log(line);
}

WebState& web_state() {
    // Never destroyed: views may outlive static destruction at exit.
    static auto* instance = new WebState;
    return *instance;
}

void start_engine(const ShellConfig& config, const EngineHost& host) {
    auto& s = web_state();
    s.config = config;
    // The engine's monitor of the system's free memory reads it every few seconds, and so wakes
    // an overlay that shows nothing; the pages are few and small, with little to give back.
    g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
    // Ephemeral: the pages keep nothing, so nothing is written into the user's folders.
    s.context = webkit_web_context_new_ephemeral();
    // The pages are few and local: no memory cache worth keeping.
    webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(s.context);
    start_page_scripts();
    s.settings = page_settings(config.developer_tools);
    std::optional<std::string> check_why = start_rendering(host);

    s.process_anchor = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context,
                                                    "settings", s.settings, nullptr));
    g_object_ref_sink(s.process_anchor);
    restrict_navigation(s.process_anchor);
    // An empty document of the pages' own origin starts the process the pages will use.
    webkit_web_view_load_html(s.process_anchor, "", kPageOrigin);
    if (check_why) check_rendering(*check_why);
}

}  // namespace zeb::gtk
