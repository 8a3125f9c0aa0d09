// The tray icon's menu: items with their texts and states, text changes from any thread, and
// the menu handler on the loop thread.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>

#include "linux_gui/gui_test_support.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

struct MenuItem {
    std::string text;
    bool enabled = false;
    GtkMenuItem* widget = nullptr;
};

// The items of the tray's menu, found among the toplevels as a user would meet them.
std::vector<MenuItem> tray_menu_items() {
    std::vector<MenuItem> items;
    on_loop([&] {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l; l = l->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
            if (!child || !GTK_IS_MENU(child)) continue;
            GList* children = gtk_container_get_children(GTK_CONTAINER(child));
            for (GList* c = children; c; c = c->next) {
                auto* item = GTK_MENU_ITEM(c->data);
                items.push_back({gtk_menu_item_get_label(item),
                                 bool(gtk_widget_get_sensitive(GTK_WIDGET(item))), item});
            }
            g_list_free(children);
        }
        g_list_free(toplevels);
    });
    return items;
}

TEST(Tray, MenuItemsChangeAndReportTheirChoiceOnTheLoopThread) {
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
    ASSERT_FALSE(shell_tray_create(options));
    EXPECT_TRUE(shell_tray_exists("test-tray"));
    EXPECT_FALSE(shell_tray_exists("other-tray"));
    EXPECT_TRUE(shell_tray_create(options).has_value());

    auto items = tray_menu_items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].text, "Čekám");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].text, "Konec");
    EXPECT_TRUE(items[1].enabled);

    ASSERT_FALSE(shell_tray_set_item_text("test-tray", "status", "Kreslí na: obrazovka"));
    ASSERT_FALSE(shell_tray_set_tooltip("test-tray", "Zeb GUI Test – obrazovka"));
    EXPECT_TRUE(shell_tray_set_item_text("test-tray", "nothing", "x"));
    EXPECT_TRUE(shell_tray_set_item_text("other-tray", "status", "x"));
    EXPECT_TRUE(shell_tray_set_tooltip("other-tray", "x"));
    EXPECT_EQ(tray_menu_items()[0].text, "Kreslí na: obrazovka");

    GtkMenuItem* quit = items[1].widget;
    on_loop([quit] { gtk_menu_item_activate(quit); });
    EXPECT_EQ(chosen, "quit");
    EXPECT_TRUE(chosen_on_loop);
}

}  // namespace
}  // namespace zeb::gui_test
