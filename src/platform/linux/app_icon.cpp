// The application icon, embedded as a GResource: the default icon of every window, and an icon
// of the hicolor theme by name for the tray.

#include <gio/gio.h>

#include <string>

#include "platform/linux/shell_state.h"

extern "C" void zeb_icons_register_resource(void);

namespace zeb::gtk {

namespace {

constexpr const char* kIconResources = "/zeb-overlay/icons";
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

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
        std::string path = std::string(kIconResources) + "/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/zeb-overlay.png";
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
            icons = g_list_append(icons, icon);
        }
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace zeb::gtk
