// The tray icon: a StatusNotifierItem through libayatana-appindicator3, which falls back to an
// XEmbed icon where the desktop has no StatusNotifier host. Its title is the tooltip.

#include <libayatana-appindicator/app-indicator.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/linux/loop_tasks.h"
#include "platform/linux/shell_state.h"
#include "platform/linux/tray_visibility.h"
#include "platform/shell.h"

namespace zeb {

namespace {

constexpr const char* kIconName = "zeb-overlay";

struct Tray {
    TrayOptions options;
    AppIndicator* indicator = nullptr;
    std::map<std::string, GtkMenuItem*> items;
};

struct Trays {
    std::map<std::string, std::unique_ptr<Tray>> trays;  // loop thread only
    std::mutex mutex;
    std::map<std::string, std::set<std::string>> known;  // ids and item ids, for any thread
};

Trays& trays() {
    // Never destroyed: other threads may still use it while the process exits.
    static auto* instance = new Trays;
    return *instance;
}

Tray* find_tray(const std::string& id) {
    auto it = trays().trays.find(id);
    return it == trays().trays.end() ? nullptr : it->second.get();
}

struct Activation {
    std::string tray_id;
    std::string item_id;
};

void on_activate(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<Activation*>(data);
    Tray* tray = find_tray(a->tray_id);
    if (tray && tray->options.on_menu) tray->options.on_menu(a->item_id);
}

Failure create_on_loop(const TrayOptions& options) {
    if (find_tray(options.id)) return "a tray icon " + options.id + " exists";
    auto tray = std::make_unique<Tray>();
    tray->options = options;
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : options.items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(widget, item.enabled);
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(on_activate), new Activation{options.id, item.id},
            [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
            GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        tray->items[item.id] = GTK_MENU_ITEM(widget);
    }
    gtk_widget_show_all(menu);
    tray->indicator =
        app_indicator_new(options.id.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!tray->indicator) return "cannot create the tray icon " + options.id;
    // A tray in another process looks the icon up by name; the folder holds it wherever the
    // program runs from.
    if (const auto& theme = gtk::icon_theme_folder()) {
        app_indicator_set_icon_theme_path(tray->indicator, theme->c_str());
    }
    app_indicator_set_title(tray->indicator, options.tooltip.c_str());
    app_indicator_set_menu(tray->indicator, GTK_MENU(menu));
    app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
    if (options.on_unseen) gtk::watch_tray_visibility(options.on_unseen);
    trays().trays[options.id] = std::move(tray);
    std::lock_guard lock(trays().mutex);
    auto& item_ids = trays().known[options.id];
    for (const auto& item : options.items) item_ids.insert(item.id);
    return std::nullopt;
}

// Hands the change over to the loop thread; fails at once for an unknown tray icon.
template <class F>
Failure change_tray(const std::string& id, F change) {
    if (!shell_tray_exists(id)) return "no tray icon " + id;
    gtk::post_to_loop([id, change] {
        if (Tray* tray = find_tray(id)) change(*tray);
    });
    return std::nullopt;
}

}  // namespace

Failure shell_tray_create(const TrayOptions& options) {
    return gtk::call_on_loop<Failure>([options] { return create_on_loop(options); },
                                      "the event loop has ended");
}

bool shell_tray_exists(const std::string& tray_id) {
    std::lock_guard lock(trays().mutex);
    return trays().known.contains(tray_id);
}

Failure shell_tray_set_tooltip(const std::string& tray_id, const std::string& tooltip) {
    return change_tray(tray_id, [tooltip](Tray& tray) {
        app_indicator_set_title(tray.indicator, tooltip.c_str());
    });
}

Failure shell_tray_set_item_text(const std::string& tray_id, const std::string& item_id,
                                 const std::string& text) {
    {
        std::lock_guard lock(trays().mutex);
        auto it = trays().known.find(tray_id);
        if (it != trays().known.end() && !it->second.contains(item_id)) {
            return "no item " + item_id + " in the tray icon " + tray_id;
        }
    }
    return change_tray(tray_id, [item_id, text](Tray& tray) {
        gtk_menu_item_set_label(tray.items.at(item_id), text.c_str());
    });
}

}  // namespace zeb
