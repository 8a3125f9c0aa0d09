// The application icon, embedded as a GResource: the default icon of every window, and an icon
// of the hicolor theme by name, in the process and in a folder that other processes can read.

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/shell_state.h"

extern "C" void zeb_icons_register_resource(void);

namespace zeb::gtk {

namespace {

constexpr const char* kIconResources = "/zeb-overlay/icons";
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// "16x16/apps/zeb-overlay.png": where an icon of the size lies in the hicolor theme.
std::string theme_entry(int size) {
    return std::to_string(size) + "x" + std::to_string(size) + "/apps/zeb-overlay.png";
}

bool same_content(const std::string& file, GBytes* bytes) {
    gchar* old = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &old, &length, nullptr)) return false;
    gsize size = 0;
    const void* data = g_bytes_get_data(bytes, &size);
    bool same = length == size && std::memcmp(old, data, size) == 0;
    g_free(old);
    return same;
}

// Writes every size of the icon under theme/hicolor, replacing files only when they differ. Each
// file is replaced as a whole, so a reader never sees half of one.
bool write_icons(const std::string& theme) {
    for (int size : kIconSizes) {
        std::string resource = std::string(kIconResources) + "/" + theme_entry(size);
        GBytes* bytes =
            g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes) return false;
        std::string file = theme + "/hicolor/" + theme_entry(size);
        std::string dir = std::filesystem::path(file).parent_path();
        gsize length = 0;
        const auto* data = static_cast<const gchar*>(g_bytes_get_data(bytes, &length));
        bool ok = g_mkdir_with_parents(dir.c_str(), 0700) == 0 &&
                  (same_content(file, bytes) ||
                   g_file_set_contents(file.c_str(), data, static_cast<gssize>(length), nullptr));
        g_bytes_unref(bytes);
        if (!ok) return false;
    }
    return true;
}

// A folder of the process's own in the temporary directory, removed when the process ends.
std::optional<std::string> private_theme_folder() {
    static std::string made;
    gchar* dir = g_dir_make_tmp("zeb-overlay-icons-XXXXXX", nullptr);
    if (!dir) return std::nullopt;
    made = dir;
    g_free(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}

std::optional<std::string> write_icon_theme() {
    // The runtime folder belongs to the user alone and outlives the process: written once.
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime && g_path_is_absolute(runtime)) {
        std::string theme = std::string(runtime) + "/zeb-overlay/icons";
        if (write_icons(theme)) return theme;
    }
    auto theme = private_theme_folder();
    if (theme && write_icons(*theme)) return theme;
    return std::nullopt;
}

}  // namespace

void register_icons() {
    zeb_icons_register_resource();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), kIconResources);
}

void install_default_icon() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    GList* icons = nullptr;
    for (int size : kIconSizes) {
        std::string path = std::string(kIconResources) + "/" + theme_entry(size);
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

const std::optional<std::string>& icon_theme_folder() {
    static const std::optional<std::string> folder = [] {
        auto theme = write_icon_theme();
        // In the process's own theme too: where the desktop has no StatusNotifier host, the tray
        // library shows an icon of its own and first looks for the folder in the default theme's
        // search path; Debian 12's version reads past the end of that list when it is missing.
        if (theme) gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), theme->c_str());
        return theme;
    }();
    return folder;
}

}  // namespace zeb::gtk
