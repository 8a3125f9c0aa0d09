// Views painted in software: a page's update is drawn into its window as soon as it arrives, not
// in the toolkit's next frame.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "linux_gui/gui_test_support.h"
#include "platform/linux/shell_state.h"

namespace zeb::gui_test {
namespace {

// The draws of a window's view, told apart by whether the frame clock was painting a frame.
struct Draws {
    std::atomic<bool> in_frame{false};
    std::atomic<int> in_a_frame{0};
    std::atomic<int> at_once{0};
};

void on_before_paint(GdkFrameClock*, gpointer data) {
    static_cast<Draws*>(data)->in_frame = true;
}

void on_after_paint(GdkFrameClock*, gpointer data) {
    static_cast<Draws*>(data)->in_frame = false;
}

gboolean on_draw(GtkWidget*, cairo_t*, gpointer data) {
    auto* draws = static_cast<Draws*>(data);
    ++(draws->in_frame ? draws->in_a_frame : draws->at_once);
    return FALSE;
}

// The rendering the shell chose, once its check has ended.
bool paints_in_software() {
    auto chosen = wait_for_record([](const Recorded& r) {
        return r.command == "log" && r.args.get<std::string>().starts_with("rendering:");
    });
    return chosen && chosen->args.get<std::string>().starts_with("rendering: painted in software");
}

TEST(ViewPainting, AnUpdatePaintedInSoftwareIsDrawnAtOnceNotInTheNextFrame) {
    // The web engine starts with the first window, and the rendering is chosen then.
    open_loaded(test_window("at-once"));
    if (!paints_in_software()) GTEST_SKIP() << "the views are composited here";
    Draws draws;
    std::vector<std::pair<gpointer, gulong>> handlers;
    on_loop([&] {
        ShellWindow* w = find_window("at-once");
        GdkFrameClock* clock =
            gdk_window_get_frame_clock(gtk_widget_get_window(GTK_WIDGET(w->window)));
        handlers = {
            {clock, g_signal_connect(clock, "before-paint", G_CALLBACK(on_before_paint), &draws)},
            {clock, g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), &draws)},
            {w->view, g_signal_connect(w->view, "draw", G_CALLBACK(on_draw), &draws)},
        };
    });
    // The page changes at each look: a change that came with the view's first picture, or while
    // the toolkit was painting a frame anyway, is drawn in that frame.
    int changes = 0;
    auto change_page = [&] {
        const char* colour = changes++ % 2 == 0 ? "rgb(200, 0, 0)" : "rgb(0, 0, 200)";
        return shell_eval("at-once",
                          std::string("document.body.style.background = '") + colour + "';");
    };
    EXPECT_TRUE(eventually([&] { return !change_page() && draws.at_once > 0; }));
    on_loop([&] {
        for (auto [object, id] : handlers) g_signal_handler_disconnect(object, id);
    });
}

}  // namespace
}  // namespace zeb::gui_test
