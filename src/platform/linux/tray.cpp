// The tray icon: a StatusNotifierItem through libayatana-appindicator3, which falls back to an
// XEmbed icon where the desktop has no StatusNotifier host. Its title is the tooltip.

#include <libayatana-appindicator/app-indicator.h>

#include <map>
#include <vector>

#include "platform/common/tray_registry.h"
#include "platform/linux/shell_state.h"
#include "platform/linux/tray_visibility.h"

namespace zeb {

namespace {

constexpr const char* kIconName = "zeb-overlay";

struct Tray {
    AppIndicator* indicator = nullptr;
    std::vector<GtkMenuItem*> items;  // in menu order
};

// Loop thread only.
std::map<std::string, Tray>& trays() {
    // Never destroyed: the process may exit while the loop still runs.
    static auto* instance = new std::map<std::string, Tray>;
    return *instance;
}

struct Activation {
    std::string tray_id;
    std::size_t item_index;
};

void on_activate(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<Activation*>(data);
    tray::choose(a->tray_id, a->item_index);
}

}  // namespace

Failure tray::add_native(const TrayOptions& options) {
    Tray tray;
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : options.items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(widget, item.enabled);
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(on_activate),
            new Activation{options.id, tray.items.size()},
            [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
            GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        tray.items.push_back(GTK_MENU_ITEM(widget));
    }
    gtk_widget_show_all(menu);
    tray.indicator =
        app_indicator_new(options.id.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!tray.indicator) return "cannot create the tray icon " + options.id;
    // A tray in another process looks the icon up by name; the folder holds it wherever the
    // program runs from.
    if (const auto& theme = gtk::icon_theme_folder()) {
        app_indicator_set_icon_theme_path(tray.indicator, theme->c_str());
    }
    app_indicator_set_title(tray.indicator, options.tooltip.c_str());
    app_indicator_set_menu(tray.indicator, GTK_MENU(menu));
    app_indicator_set_status(tray.indicator, APP_INDICATOR_STATUS_ACTIVE);
    if (options.on_unseen) gtk::watch_tray_visibility(options.on_unseen);
    trays()[options.id] = tray;
    return std::nullopt;
}

Failure tray::set_native_tooltip(const std::string& tray_id, const std::string& tooltip) {
    app_indicator_set_title(trays().at(tray_id).indicator, tooltip.c_str());
    return std::nullopt;
}

Failure tray::set_native_item_text(const std::string& tray_id, std::size_t item_index,
                                   const TrayItem& item) {
    gtk_menu_item_set_label(trays().at(tray_id).items.at(item_index), item.text.c_str());
    return std::nullopt;
}

}  // namespace zeb
