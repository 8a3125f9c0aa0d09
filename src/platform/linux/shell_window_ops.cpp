// Script evaluation and the geometry and state of the shell's windows, on the loop thread
// (window_calls.h).

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/common/loop_tasks.h"
#include "platform/common/window_calls.h"
#include "platform/linux/paint_trace.h"
#include "platform/linux/shell_state.h"
#include "platform/linux/web_engine.h"
#include "platform/shell.h"

namespace zeb {

namespace {

int scale_of(const ShellWindow& w) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
}

int to_logical(double physical, int scale) {
    return std::max(1, static_cast<int>(std::lround(physical / scale)));
}

}  // namespace

// A script stays outstanding until its page has run it, so a page that runs scripts more slowly
// than they come holds the producer back (shell_wait_for_room) instead of piling them up.
Failure shell_eval(const std::string& label, const std::string& script) {
    return change_window(label, [script](ShellWindow& w) {
        gtk::paint_trace_step("eval", w.options.label);
        loop::begin_outstanding();
        gtk::loaded_web_engine().run_script(w.view, script, loop::end_outstanding);
    });
}

Failure shell_show_topmost(const std::string& label) {
    return change_window(label, [](ShellWindow& w) {
        gtk::show_topmost(w.window);
        gtk::ask_window_manager(w);
    });
}

Failure shell_hide(const std::string& label) {
    return change_window(label, [](ShellWindow& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
}

Failure shell_set_position(const std::string& label, PhysicalPosition position) {
    return change_window(label, [position](ShellWindow& w) {
        int scale = scale_of(w);
        // Without the user-position hint a window manager places a window it maps on its own.
        gtk::set_user_position(w);
        gtk_window_move(w.window, position.x / scale, position.y / scale);
        w.requested_position =
            gtk::Requested<PhysicalPosition>{position, gtk::last_request_serial()};
        w.asked.x = position.x;
        w.asked.y = position.y;
        gtk::ask_window_manager(w);
    });
}

Failure shell_set_size(const std::string& label, PhysicalSize size) {
    return change_window(label, [size](ShellWindow& w) {
        w.asked.width = size.width;
        w.asked.height = size.height;
        int scale = scale_of(w);
        int width = to_logical(size.width, scale);
        int height = to_logical(size.height, scale);
        gtk::set_window_size(w, width, height);
        // The request goes to the X server now rather than with the next frame, so its serial
        // is known.
        gtk_container_check_resize(GTK_CONTAINER(w.window));
        w.requested_size = gtk::Requested<PhysicalSize>{
            PhysicalSize{uint32_t(width * scale), uint32_t(height * scale)},
            gtk::last_request_serial()};
        gtk::ask_window_manager(w);
    });
}

std::optional<PhysicalPosition> shell_position(const std::string& label) {
    return query_window<PhysicalPosition>(label, [](ShellWindow& w) {
        if (w.requested_position) return w.requested_position->value;
        // A shown window's frame as the X server has it; a hidden one's place to be shown at.
        int x = 0;
        int y = 0;
        gtk_window_get_position(w.window, &x, &y);
        int scale = scale_of(w);
        return PhysicalPosition{x * scale, y * scale};
    });
}

std::optional<PhysicalSize> shell_size(const std::string& label) {
    return query_window<PhysicalSize>(label, [](ShellWindow& w) {
        if (w.requested_size) return w.requested_size->value;
        int width = 0;
        int height = 0;
        gtk_window_get_size(w.window, &width, &height);
        auto scale = static_cast<uint32_t>(scale_of(w));
        return PhysicalSize{static_cast<uint32_t>(width) * scale,
                            static_cast<uint32_t>(height) * scale};
    });
}

std::optional<double> shell_scale_factor(const std::string& label) {
    return query_window<double>(label, [](ShellWindow& w) { return double(scale_of(w)); });
}

Failure shell_set_click_through(const std::string& label, bool through) {
    return change_window(label,
                         [through](ShellWindow& w) { gtk::set_click_through(w.window, through); });
}

Failure shell_start_drag(const std::string& label) {
    return change_window(label, [](ShellWindow& w) {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        GdkDevice* pointer = gdk_seat_get_pointer(seat);
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(w.window, 1, x, y, gtk_get_current_event_time());
    });
}

}  // namespace zeb
