// Scripts handed to the views' pages: through the extension of the web process where it is
// installed (web_process/page_scripts.h), else through the engine's own evaluation.

#include <dlfcn.h>

#include <memory>

#include "platform/linux/web/web_state.h"
#include "platform/linux/web_process/page_scripts.h"

namespace zeb::gtk {

namespace {

// The extension's folder beside this module: the build folder, or lib/zeb-overlay once installed.
std::string page_scripts_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&start_page_scripts), &info) == 0 ||
        info.dli_fname == nullptr) {
        return "";
    }
    std::unique_ptr<char, decltype(&g_free)> here(g_path_get_dirname(info.dli_fname), g_free);
    return std::string(here.get()) + "/" + kPageScriptsFolder;
}

// Either way the callback comes once the page has run the script, and nothing of its result is
// kept.
template <typename Result, Result* (*finish)(WebKitWebView*, GAsyncResult*, GError**)>
void on_ran(GObject* view, GAsyncResult* result, gpointer done) {
    GError* error = nullptr;
    if (Result* value = finish(WEBKIT_WEB_VIEW(view), result, &error)) g_object_unref(value);
    g_clear_error(&error);
    reinterpret_cast<void (*)()>(done)();
}

}  // namespace

void start_page_scripts() {
    auto& s = web_state();
    std::string folder = page_scripts_folder();
    std::string extension = folder + "/" + kPageScriptsFile;
    s.page_scripts = !folder.empty() && g_file_test(extension.c_str(), G_FILE_TEST_EXISTS);
    if (s.page_scripts) {
        webkit_web_context_set_web_extensions_directory(s.context, folder.c_str());
    } else {
        log_line("page scripts: " + extension + " is missing; the engine evaluates them");
    }
}

void run_script(GtkWidget* view, const std::string& script, void (*done)()) {
    if (web_state().page_scripts) {
        WebKitUserMessage* message =
            webkit_user_message_new(kRunScriptMessage, g_variant_new_string(script.c_str()));
        webkit_web_view_send_message_to_page(
            WEBKIT_WEB_VIEW(view), message, nullptr,
            on_ran<WebKitUserMessage, webkit_web_view_send_message_to_page_finish>,
            reinterpret_cast<gpointer>(done));
        return;
    }
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        nullptr, on_ran<JSCValue, webkit_web_view_evaluate_javascript_finish>,
        reinterpret_cast<gpointer>(done));
}

}  // namespace zeb::gtk
