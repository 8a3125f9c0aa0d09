// The web engine behind every window: one context, one set of settings, one web process.

#include <cstdlib>

#include "platform/linux/shell_state.h"
#include "platform/linux/web_rendering.h"

namespace zeb::gtk {

namespace {

// Developer tools only in a debug build, and only when asked for.
bool developer_tools_wanted() {
#ifdef NDEBUG
    return false;
#else
    return std::getenv("ZEB_DEVTOOLS") != nullptr;
#endif
}

WebKitSettings* page_settings() {
    WebKitSettings* settings = webkit_settings_new();
    // Standard output is the native-messaging channel: console lines must never reach it.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, developer_tools_wanted());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    switch (gpu_use()) {
        case GpuUse::always:
            webkit_settings_set_hardware_acceleration_policy(
                settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
            break;
        case GpuUse::never:
            webkit_settings_set_hardware_acceleration_policy(
                settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            break;
        case GpuUse::engine_default:
            break;
    }
    return settings;
}

}  // namespace

bool developer_tools_enabled() {
    return developer_tools_wanted();
}

WebKitWebContext* web_context() {
    auto& s = shell();
    if (!s.context) {
        // Ephemeral: the pages keep nothing, so nothing is written into the user's folders.
        s.context = webkit_web_context_new_ephemeral();
        // The pages are few and local: no memory cache worth keeping.
        webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        register_page_scheme(s.context);
    }
    return s.context;
}

WebKitSettings* web_settings() {
    auto& s = shell();
    if (!s.settings) s.settings = page_settings();
    return s.settings;
}

// No page-less view starts the process ahead of the first window: in a process started that way
// every later paint was slower (a remote stroke reached the screen in 115 ms instead of 80 ms on
// a machine without a GPU), even once that view was gone.
WebKitWebView* process_relative() {
    for (const auto& [label, w] : shell().windows) {
        if (w->view) return w->view;
    }
    return nullptr;
}

}  // namespace zeb::gtk
