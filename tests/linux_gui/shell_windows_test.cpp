// Windows of the GTK shell: page loading, one web process, showing and hiding, and geometry in
// physical pixels. What every shell keeps of windows by label is in tests/shell_contract.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "linux_gui/gui_test_support.h"
#include "platform/desktop.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// The page's script reads window.__init as it runs and sends it with "loaded", so the value
// arrives only if the init script ran first; otherwise init would be null.
TEST(ShellWindows, PageLoadsWithTheInitScriptBeforeItsOwnScripts) {
    auto options = test_window("init");
    options.init_script = "window.__init = 'from init';";
    auto loaded = open_loaded(options);
    EXPECT_EQ(loaded.args["init"], "from init");
    EXPECT_EQ(loaded.args["href"], "zeb://app/page.html");
    // This entry comes from the on_page_loaded callback, not from the page's script, so having
    // "loaded" does not mean it is there yet.
    auto notified = wait_for_record(
        [](const Recorded& r) { return r.label == "init" && r.command == "page-loaded"; });
    ASSERT_TRUE(notified);
    EXPECT_TRUE(notified->on_loop_thread);
    EXPECT_TRUE(shell_has_window("init"));
    EXPECT_FALSE(shell_has_window("never-made"));
}

// The names of this process's children (the web engine's helper processes).
std::vector<std::string> child_process_names() {
    std::vector<std::string> names;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The line reads "pid (name) state parent ...", and the name may itself hold spaces or
        // brackets, so the fields are counted from the last bracket. From "42 (a b) S 7", skipping
        // the bracket and the space leaves "S 7": state S, parent 7. Entries that are not
        // processes, or whose process has just ended, give no line and are skipped.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent != self) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// Both pages have run their scripts before the processes are listed, so a second web process would
// already be among the children.
TEST(ShellWindows, AllPagesShareOneWebProcess) {
    open_loaded(test_window("first"));
    open_loaded(test_window("second"));
    auto names = child_process_names();
    // Linux cuts a process name to 15 characters, hence the missing last letter.
    EXPECT_EQ(std::ranges::count(names, std::string("WebKitWebProces")), 1)
        << testing::PrintToString(names);
}

TEST(ShellWindows, HiddenAtCreationUntilShown) {
    auto options = test_window("hidden");
    options.visible = false;
    // A Failure holds a message only when something went wrong, so ASSERT_FALSE here means the
    // call succeeded.
    ASSERT_FALSE(shell_create_window(options));
    Window native = x_window("hidden");
    // The native window has to exist before it is shown; asking the server about id 0 would be an
    // X error.
    ASSERT_NE(native, 0U);
    EXPECT_FALSE(x_viewable(native));
    ASSERT_FALSE(shell_show_topmost("hidden"));
    // Mapping and unmapping pass through the X server and the window manager, so the new state is
    // polled for rather than expected at once.
    EXPECT_TRUE(eventually([&] { return x_viewable(native); }));
    ASSERT_FALSE(shell_hide("hidden"));
    EXPECT_TRUE(eventually([&] { return !x_viewable(native); }));
}

TEST(ShellWindows, GeometryIsInPhysicalPixels) {
    // test_window sets 320 by 200, so the test's own size has to be assigned after it.
    auto options = test_window("geometry");
    options.visible = false;
    options.resizable = false;
    options.decorations = false;
    options.width = 200;
    options.height = 100;
    ASSERT_FALSE(shell_create_window(options));
    // At a scale of 1 logical and physical pixels are equal, so the numbers below can be compared
    // directly.
    EXPECT_EQ(shell_scale_factor("geometry"), 1.0);
    auto size = shell_size("geometry");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 200U);
    EXPECT_EQ(size->height, 100U);

    // Place and size are set while the window is still hidden and must hold once it is shown.
    ASSERT_FALSE(shell_set_position("geometry", {123, 45}));
    ASSERT_FALSE(shell_set_size("geometry", {300, 150}));
    ASSERT_FALSE(shell_show_topmost("geometry"));
    Window native = x_window("geometry");
    ASSERT_NE(native, 0U);
    // The X server's view, through the desktop seam: an undecorated window is its own frame.
    EXPECT_TRUE(eventually([&] {
        return desktop_window_frame(static_cast<int64_t>(native)) ==
               std::optional<ScreenRect>(ScreenRect{123, 45, 300, 150});
    }));
    // The toolkit learns the new place from the server's configure event, a little later.
    EXPECT_TRUE(eventually([&] {
        auto position = shell_position("geometry");
        return position && position->x == 123 && position->y == 45;
    }));
    size = shell_size("geometry");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 300U);
    EXPECT_EQ(size->height, 150U);

    // A smaller size shrinks a window that the user may not resize.
    ASSERT_FALSE(shell_set_size("geometry", {60, 40}));
    // The place must survive the resize: still 123, 45, with only the size going from 300 by 150
    // to 60 by 40.
    EXPECT_TRUE(eventually([&] {
        return desktop_window_frame(static_cast<int64_t>(native)) ==
               std::optional<ScreenRect>(ScreenRect{123, 45, 60, 40});
    }));
}

}  // namespace
}  // namespace zeb::gui_test

namespace zeb::gui_test {
namespace {

TEST(ShellWindows, TheApplicationIconIsEveryWindowsDefault) {
    std::vector<int> sizes;
    // The icon list belongs to the toolkit and is read on the loop thread; on_loop returns after
    // the lambda has ended, so sizes needs no lock.
    on_loop([&] {
        GList* icons = gtk_window_get_default_icon_list();
        for (GList* l = icons; l; l = l->next) {
            auto* icon = GDK_PIXBUF(l->data);
            EXPECT_EQ(gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon));
            EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
            sizes.push_back(gdk_pixbuf_get_width(icon));
        }
        // Only the list cells are the caller's; the pixbufs stay owned by GTK and must not be
        // released.
        g_list_free(icons);
    });
    // The widths stand for whole sizes since each icon was checked to be square. The order counts
    // too, and an empty list, which skips the checks in the loop, fails here.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace zeb::gui_test
