// The tray icon's menu: items with their texts and states, text changes from any thread, and
// the menu handler on the loop thread.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>

#include "linux_gui/gui_test_support.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// The widget pointer is borrowed: the menu owns the item, so the pointer serves only while the
// tray keeps that menu.
struct MenuItem {
    std::string text;
    bool enabled = false;
    GtkMenuItem* widget = nullptr;
};

// The items of the tray's menu, found among the toplevels as a user would meet them.
std::vector<MenuItem> tray_menu_items() {
    std::vector<MenuItem> items;
    // GTK may be touched only on its loop thread. The vector is filled by reference and returned
    // straight after, so this relies on on_loop finishing the lambda before it returns.
    on_loop([&] {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l; l = l->next) {
            // GTK puts each popup menu into a toplevel window of its own, so the menu turns up as
            // the single child of one of them. Toplevels that are empty or hold something else are
            // skipped.
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
            if (!child || !GTK_IS_MENU(child)) continue;
            GList* children = gtk_container_get_children(GTK_CONTAINER(child));
            for (GList* c = children; c; c = c->next) {
                auto* item = GTK_MENU_ITEM(c->data);
                items.push_back({gtk_menu_item_get_label(item),
                                 bool(gtk_widget_get_sensitive(GTK_WIDGET(item))), item});
            }
            // Frees the list cells only; the items stay with the menu, which keeps the stored
            // widget pointers usable.
            g_list_free(children);
        }
        g_list_free(toplevels);
    });
    return items;
}

TEST(Tray, MenuItemsChangeAndReportTheirChoiceOnTheLoopThread) {
    // Static because the menu handler captures nothing and stays with the tray, which may outlive
    // this test body.
    static std::atomic<bool> chosen_on_loop = false;
    static std::string chosen;
    TrayOptions options;
    options.id = "test-tray";
    options.tooltip = "Zeb GUI Test";
    options.items = {{"status", "Čekám", false}, {"quit", "Konec", true}};
    options.on_menu = [](const std::string& id) {
        chosen = id;
        chosen_on_loop = shell_on_loop_thread();
    };
    // An empty result means success and a value is the failure, so ASSERT_FALSE reads as "no
    // failure".
    ASSERT_FALSE(shell_tray_create(options));
    EXPECT_TRUE(shell_tray_exists("test-tray"));
    EXPECT_FALSE(shell_tray_exists("other-tray"));
    // A second tray with an id in use is refused, and the first one keeps its two items, as
    // checked next.
    EXPECT_TRUE(shell_tray_create(options).has_value());

    auto items = tray_menu_items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].text, "Čekám");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].text, "Konec");
    EXPECT_TRUE(items[1].enabled);

    ASSERT_FALSE(shell_tray_set_item_text("test-tray", "status", "Kreslí na: obrazovka"));
    ASSERT_FALSE(shell_tray_set_tooltip("test-tray", "Zeb GUI Test – obrazovka"));
    // An unknown item or tray id is reported as a failure rather than ignored.
    EXPECT_TRUE(shell_tray_set_item_text("test-tray", "nothing", "x"));
    EXPECT_TRUE(shell_tray_set_item_text("other-tray", "status", "x"));
    EXPECT_TRUE(shell_tray_set_tooltip("other-tray", "x"));
    EXPECT_EQ(tray_menu_items()[0].text, "Kreslí na: obrazovka");

    // This pointer was taken before the text change. It is still valid only because a new text
    // goes into the existing item; rebuilding the menu would leave it dangling.
    GtkMenuItem* quit = items[1].widget;
    // Activation emits the item's signal synchronously, so the handler has run by the time on_loop
    // returns and the results can be read without polling.
    on_loop([quit] { gtk_menu_item_activate(quit); });
    EXPECT_EQ(chosen, "quit");
    EXPECT_TRUE(chosen_on_loop);
}

// A property of the tray icon as a StatusNotifier host in another process reads it over D-Bus;
// none until the icon is on the bus.
std::optional<std::string> indicator_property(const std::string& path, const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    // The destination is our own unique name, so the request travels over the bus and back into
    // this process. The call blocks for up to 5000 ms and must not come from the thread that
    // serves the object.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, g_dbus_connection_get_unique_name(bus), path.c_str(),
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    // Unpacking "v" yields a new reference besides the reply's own, hence two unrefs, both after
    // the string has been copied.
    g_variant_get(reply, "(v)", &value);
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return text;
}

std::string file_bytes(const std::string& path) {
    gchar* data = nullptr;
    gsize length = 0;
    // A missing file and an empty one both give "", so callers that care must check for emptiness.
    if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return "";
    std::string bytes(data, length);
    g_free(data);
    return bytes;
}

std::string resource_bytes(const std::string& path) {
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return "";
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    std::string copy(data, length);
    g_bytes_unref(bytes);
    return copy;
}

TEST(Tray, AnotherProcessFindsTheIconWhereverTheProgramRuns) {
    TrayOptions options;
    options.id = "icontray";
    options.tooltip = "Zeb GUI Test";
    options.items = {{"quit", "Konec", true}};
    ASSERT_FALSE(shell_tray_create(options));
    const std::string path = "/org/ayatana/NotificationItem/icontray";
    std::optional<std::string> theme;
    // The object may appear on the bus some time after the tray is created, so the first property
    // is polled for; once it answers, the next is read directly.
    ASSERT_TRUE(eventually([&] {
        theme = indicator_property(path, "IconThemePath");
        return theme.has_value();
    }));
    auto name = indicator_property(path, "IconName");
    ASSERT_TRUE(name);
    // The test binary is installed nowhere: the folder is one the program wrote itself.
    ASSERT_FALSE(theme->empty());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string entry = std::to_string(size) + "x" + std::to_string(size) + "/apps/";
        // For size 16 this is hicolor/16x16/apps/<IconName>.png under the theme folder. The
        // emptiness check matters because both readers return "" on failure, and two failures
        // would compare equal.
        std::string written = file_bytes(*theme + "/hicolor/" + entry + *name + ".png");
        EXPECT_FALSE(written.empty()) << size;
        EXPECT_EQ(written, resource_bytes("/zeb-overlay/icons/" + entry + "zeb-overlay.png"))
            << size;
    }
    // The mask leaves the nine access bits, which must be exactly 0700: the owner may do
    // everything, group and others nothing.
    EXPECT_EQ(std::filesystem::status(*theme).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace zeb::gui_test
