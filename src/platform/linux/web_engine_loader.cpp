// Loads the web engine module: beside the program (the build folder), else where the package
// installs it, lib/zeb-overlay beside the program's folder.

#include <gmodule.h>

#include <memory>
#include <vector>

#include "platform/common/shell_state.h"
#include "platform/linux/backing_store/backing_store_fix.h"
#include "platform/linux/shell_state.h"
#include "platform/linux/web_engine.h"

namespace zeb::gtk {

namespace {

constexpr const char* kModuleName = "zeb-overlay-web.so";

std::vector<std::string> module_paths() {
    // The link names the running executable itself, so the search depends neither on the working
    // directory nor on how the program was started.
    std::unique_ptr<char, decltype(&g_free)> program(g_file_read_link("/proc/self/exe", nullptr),
                                                     g_free);
    if (!program) return {};
    std::unique_ptr<char, decltype(&g_free)> folder(g_path_get_dirname(program.get()), g_free);
    std::string here = folder.get();
    // In order of preference: a program in /usr/bin tries /usr/bin/zeb-overlay-web.so, then
    // /usr/bin/../lib/zeb-overlay/zeb-overlay-web.so.
    return {here + "/" + kModuleName, here + "/../lib/zeb-overlay/" + kModuleName};
}

Expected<const WebEngine*> load_module() {
    for (const std::string& path : module_paths()) {
        // Only a missing file moves the search on; a module that exists but fails to load ends it
        // with its own error.
        if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) continue;
        GModule* module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
        if (!module) return Expected<const WebEngine*>::fail(g_module_error());
        gpointer entry = nullptr;
        if (!g_module_symbol(module, kWebEngineEntry, &entry)) {
            // Copied before the close, which can replace the module error text.
            std::string error = g_module_error();
            g_module_close(module);
            return Expected<const WebEngine*>::fail(error);
        }
        // Its views and types live as long as the process.
        g_module_make_resident(module);
        return Expected<const WebEngine*>::ok(reinterpret_cast<WebEngineEntry>(entry)());
    }
    return Expected<const WebEngine*>::fail(std::string("no web engine: ") + kModuleName +
                                            " is neither beside the program nor in " +
                                            "../lib/zeb-overlay");
}

}  // namespace

const Expected<const WebEngine*>& web_engine() {
    // Initialised once, so a failed load is kept too and never retried. The engine is started
    // inside the initialiser, before a caller can get it; nothing that start runs on this thread
    // may call web_engine() again, as re-entering the initialisation is undefined.
    static const Expected<const WebEngine*> engine = [] {
        auto loaded = load_module();
        if (loaded)
            (*loaded.value)
                ->start(shell_state().config, EngineHost{backing_store_fix_start, remake_views});
        return loaded;
    }();
    return engine;
}

const WebEngine& loaded_web_engine() {
    // Requires that web_engine() succeeded: after a failed load there is no engine to dereference.
    return **web_engine().value;
}

}  // namespace zeb::gtk
