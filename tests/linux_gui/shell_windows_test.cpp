// Windows of the GTK shell: creation by label, page loading, geometry in physical pixels, and
// calls from both sides of the loop thread.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "linux_gui/gui_test_support.h"
#include "platform/desktop.h"
#include "platform/shell.h"

namespace zeb::gui_test {
namespace {

// page.js reports window.__init as it finds it, so "from init" can only arrive when the init
// script ran first. The shell's own notification is a separate entry and is waited for, since it
// may come after the page's command.
TEST(ShellWindows, PageLoadsWithTheInitScriptBeforeItsOwnScripts) {
    auto options = test_window("init");
    options.init_script = "window.__init = 'from init';";
    auto loaded = open_loaded(options);
    EXPECT_EQ(loaded.args["init"], "from init");
    EXPECT_EQ(loaded.args["href"], "zeb://app/page.html");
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
    // Many entries of /proc are not processes. They have no readable stat file, the getline below
    // fails, and they are skipped, as is a process that ends during the walk.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // The line reads "pid (name) state parent ...", and the name may itself hold spaces and
        // parentheses, so parsing starts after the last ")". From "812 (a b) S 7" the rest is "S
        // 7", which gives the state S and the parent 7.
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

TEST(ShellWindows, AllPagesShareOneWebProcess) {
    open_loaded(test_window("first"));
    open_loaded(test_window("second"));
    // Read only after both pages have loaded, so a second web process would already be running.
    auto names = child_process_names();
    // Linux cuts the name in comm to 15 characters, so the 16 of "WebKitWebProcess" lose the last
    // one.
    EXPECT_EQ(std::ranges::count(names, std::string("WebKitWebProces")), 1)
        << testing::PrintToString(names);
}

TEST(ShellWindows, LabelsAreUniqueAndOwnersMustExist) {
    auto options = test_window("unique");
    options.visible = false;
    ASSERT_FALSE(shell_create_window(options));
    // The same options again: the label is in use, so a failure must come back.
    EXPECT_TRUE(shell_create_window(options).has_value());
    auto owned = test_window("owned");
    owned.owner = "no-such-window";
    auto failure = shell_create_window(owned);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("no-such-window"), std::string::npos);
    // The refused creation must not leave a window behind under its label.
    EXPECT_FALSE(shell_has_window("owned"));
}

TEST(ShellWindows, HiddenAtCreationUntilShown) {
    auto options = test_window("hidden");
    options.visible = false;
    ASSERT_FALSE(shell_create_window(options));
    Window native = x_window("hidden");
    // A hidden window already has its X id, which lets the test watch the same window through
    // showing and hiding.
    ASSERT_NE(native, 0U);
    EXPECT_FALSE(x_viewable(native));
    ASSERT_FALSE(shell_show_topmost("hidden"));
    EXPECT_TRUE(eventually([&] { return x_viewable(native); }));
    ASSERT_FALSE(shell_hide("hidden"));
    EXPECT_TRUE(eventually([&] { return !x_viewable(native); }));
}

TEST(ShellWindows, GeometryIsInPhysicalPixels) {
    auto options = test_window("geometry");
    options.visible = false;
    options.resizable = false;
    options.decorations = false;
    options.width = 200;
    options.height = 100;
    ASSERT_FALSE(shell_create_window(options));
    // At a scale of 1 the logical 200 by 100 of the options are also the physical pixels checked
    // below; at a scale of 2 these numbers would not agree.
    EXPECT_EQ(shell_scale_factor("geometry"), 1.0);
    auto size = shell_size("geometry");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 200U);
    EXPECT_EQ(size->height, 100U);

    // Place and size are set while the window is still hidden, and must hold once it is shown.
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
    // Asked without polling: the configure event awaited above has brought the toolkit up to date.
    size = shell_size("geometry");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 300U);
    EXPECT_EQ(size->height, 150U);

    // A smaller size shrinks a window that the user may not resize.
    ASSERT_FALSE(shell_set_size("geometry", {60, 40}));
    EXPECT_TRUE(eventually([&] {
        return desktop_window_frame(static_cast<int64_t>(native)) ==
               std::optional<ScreenRect>(ScreenRect{123, 45, 60, 40});
    }));
}

// Calls that return a Failure must hold an error here, and queries must be empty. The checks are
// made directly, without polling.
TEST(ShellWindows, UnknownLabelsFailWithoutWaiting) {
    EXPECT_TRUE(shell_eval("nobody", "1"));
    EXPECT_TRUE(shell_show_topmost("nobody"));
    EXPECT_TRUE(shell_set_click_through("nobody", true));
    EXPECT_TRUE(shell_set_position("nobody", {1, 2}));
    EXPECT_FALSE(shell_position("nobody"));
    EXPECT_FALSE(shell_size("nobody"));
    EXPECT_FALSE(shell_scale_factor("nobody"));
    EXPECT_EQ(x_window("nobody"), 0U);
}

// A shell call that posted its work to the loop and waited for it would hang here, because the
// loop is busy with this very task. The results are carried out in locals and checked afterwards,
// since an ASSERT inside the lambda would leave only the lambda.
TEST(ShellWindows, EveryCallWorksOnTheLoopThreadItself) {
    bool on_loop_thread = false;
    Failure created;
    std::optional<PhysicalSize> size;
    on_loop([&] {
        on_loop_thread = shell_on_loop_thread();
        auto options = test_window("from-loop");
        options.visible = false;
        created = shell_create_window(options);
        (void)shell_set_size("from-loop", {111, 77});
        // Still inside the same task, so the new size must be visible before the loop has handled
        // any further event.
        size = shell_size("from-loop");
    });
    EXPECT_TRUE(on_loop_thread);
    EXPECT_FALSE(shell_on_loop_thread());
    ASSERT_FALSE(created);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 111U);
    EXPECT_EQ(size->height, 77U);
}

TEST(ShellWindows, WindowsCanBeCreatedFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes just its own element and the vector never
    // reallocates. The joins below come before the first read.
    std::vector<Failure> failures(4);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i, &failures] {
            auto options = test_window("thread-" + std::to_string(i));
            options.visible = false;
            failures[i] = shell_create_window(options);
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        // The text after << is evaluated only when the check fails, so an empty Failure is not
        // dereferenced.
        EXPECT_FALSE(failures[i]) << *failures[i];
        EXPECT_TRUE(shell_has_window("thread-" + std::to_string(i)));
    }
}

}  // namespace
}  // namespace zeb::gui_test

namespace zeb::gui_test {
namespace {

TEST(ShellWindows, TheApplicationIconIsEveryWindowsDefault) {
    std::vector<int> sizes;
    // GTK may only be used from the thread that runs its loop, so the icons are read there and
    // just their sizes are brought back.
    on_loop([&] {
        GList* icons = gtk_window_get_default_icon_list();
        for (GList* l = icons; l; l = l->next) {
            auto* icon = GDK_PIXBUF(l->data);
            EXPECT_EQ(gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon));
            EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
            sizes.push_back(gdk_pixbuf_get_width(icon));
        }
        // The call hands over the list but not the icons in it, so the list is freed and the icons
        // are left alone.
        g_list_free(icons);
    });
    // Compares the order as well as the set: the icons must be registered from the smallest to the
    // largest.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace zeb::gui_test
