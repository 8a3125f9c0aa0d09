#pragma once

// The GTK shell's record of a window, and what its files share besides. Touched on the loop
// thread only.

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/common/window_calls.h"
#include "platform/shell.h"

namespace zeb {

namespace gtk {

// A change of geometry that the X server has not answered yet: `serial` is the X request that
// carried it. A window manager may adjust the change, and the user may move the window at any
// time, so the answer (the window's next configure notification that the server sent after
// that request) ends the request's term.
template <class T>
struct Requested {
    T value;
    unsigned long serial = 0;
};

// Where the window manager stands with a window's requests, as a question asked through it after
// them tells (placement_report.cpp).
enum class WmAnswer {
    unasked,        // nothing asked yet
    awaited,        // asked; the answer is on its way
    awaited_again,  // asked, and requests went out since: to be asked again once it comes
    given,          // the window manager has answered every request asked about
    unanswerable,   // the window manager takes no questions: its notifications' serials tell
};

}  // namespace gtk

struct ShellWindow {
    WindowOptions options;
    GtkWindow* window = nullptr;
    GtkWidget* view = nullptr;  // the web view (web_engine.h)
    // A query answers with these while they are unanswered, so a read right after a change sees
    // the change; afterwards with the window's real geometry.
    std::optional<gtk::Requested<PhysicalPosition>> requested_position;
    std::optional<gtk::Requested<PhysicalSize>> requested_size;
    // The position and size the window was last asked to take, as asked.
    ScreenRect asked{};
    // What the window manager is told of the window's size and placement.
    GdkGeometry geometry{};
    GdkWindowHints hints{};
    guint settle_source = 0;  // the wait for the geometry to settle; 0 when none
    gtk::WmAnswer wm_answer = gtk::WmAnswer::unasked;
    GdkWindow* wm_probe = nullptr;  // what the question is about; made with the first question
};

namespace gtk {

// The serial of the last request sent to the X server on the loop thread's connection.
unsigned long last_request_serial();
// Sizes the window in logical units. One that the user may not resize is held at its size by
// equal minimum and maximum hints rather than by GTK's own non-resizable mode, which sizes a
// window to what its web view would like: the size of the page's content, not the size asked for.
void set_window_size(ShellWindow& w, int width, int height);
// Tells the window manager that the window is placed by the program, not by the manager.
void set_user_position(ShellWindow& w);

// For a window that reports its placement: asks the window manager a question behind the
// requests sent so far, so that its answer tells that it has answered them. A window manager that
// takes no questions leaves the placement untold.
void ask_window_manager(ShellWindow& w);
// For a window that reports its placement: its geometry changed or the window manager answered;
// the placement is told once the geometry has been still for a moment after the answer.
void wait_for_settled_geometry(ShellWindow& w);
// Drops the window's wait and question, as the window goes.
void forget_placement(ShellWindow& w);

// Gives every window a new view that loads its page, reporting the page lost first, so that what
// is handed to it waits for the new one. On the loop thread.
void remake_views();

// Pointer input passes through the window (true) or reaches it (false). Either way the window
// is raised above all others and kept there, without being shown or focused. On the loop thread.
void set_click_through(GtkWindow* window, bool through);
// Shows the window above all others without taking the focus. On the loop thread.
void show_topmost(GtkWindow* window);

// The application icon: its embedded resources, found by name in the icon theme.
void register_icons();
// The icon in its sizes as every window's default. Decoding them takes tens of milliseconds, so
// this waits until the first window or until start-up is over; later calls do nothing.
void install_default_icon();
// A folder laid out as an icon theme search path ("hicolor/48x48/apps/zeb-overlay.png") that
// holds the application icon, for icon look-ups in other processes; written on the first call,
// after install_default_icon. None when nothing could be written.
const std::optional<std::string>& icon_theme_folder();

}  // namespace gtk

}  // namespace zeb
