// The floor of the display stack for the benchmark: a plain transparent, always-on-top GTK 3
// window that draws peers' pen strokes with cairo, fed the same native-messaging frames as the
// real program. It speaks just enough: hello at start, a status frame for a share (which shows
// the window over the whole screen with the overlay's dashed area frame for 2.5 s), and "s", "p"
// and "clear" frames, each repainting only the area it changed. No web view can draw faster on
// the same X server.

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Points are fractions of the window's width and height, scaled to pixels only when drawn or
// invalidated. The defaults stand when an "s" frame brings no usable colour or width.
struct Stroke {
    double red = 1, green = 0.23, blue = 0.19;
    double width = 0.006;  // fraction of the screen height
    std::vector<std::pair<double, double>> points;
};

struct Floor {
    GtkWidget* window = nullptr;
    int width = 0;
    int height = 0;
    std::map<std::string, Stroke> strokes;
    bool framed = false;
};

// Shared by the input, timer and draw callbacks. All of them run on the GTK main loop's thread, so
// no lock is needed.
Floor floor_state;

// Writes the body's byte count as four bytes in the machine's own order, then the JSON. The flush
// matters because stdout to a pipe is buffered and the reader would otherwise wait.
void send(const nlohmann::json& message) {
    std::string body = message.dump();
    uint32_t length = static_cast<uint32_t>(body.size());
    std::fwrite(&length, 4, 1, stdout);
    std::fwrite(body.data(), 1, body.size(), stdout);
    std::fflush(stdout);
}

// Loops because a pipe may hand over fewer bytes than asked. End of input and a read error both
// give false, and a size of 0 succeeds without reading.
bool read_all(char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(0, into + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

void parse_color(const std::string& text, Stroke& s) {
    unsigned value = 0;
    // Seven characters are the leading sign and six hex digits. "#ff3b30" gives red 255/255, green
    // 59/255 and blue 48/255; text of another length leaves the stroke's colour as it was.
    if (text.size() == 7 && std::sscanf(text.c_str() + 1, "%6x", &value) == 1) {
        s.red = ((value >> 16) & 255) / 255.0;
        s.green = ((value >> 8) & 255) / 255.0;
        s.blue = (value & 255) / 255.0;
    }
}

std::vector<std::pair<double, double>> points_of(const nlohmann::json& m) {
    std::vector<std::pair<double, double>> out;
    if (!m.contains("pts") || !m["pts"].is_array()) return out;
    for (const auto& p : m["pts"]) {
        // A malformed point is skipped without losing the rest, and members after the first two
        // are ignored.
        if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number()) {
            out.emplace_back(p[0].get<double>(), p[1].get<double>());
        }
    }
    return out;
}

// Invalidates the box around the points, widened by the line's width.
void invalidate(const Stroke& s, size_t from) {
    // Without points the box would keep its inverted start values of 1e9 and -1e9.
    if (s.points.empty()) return;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (size_t i = from; i < s.points.size(); ++i) {
        x0 = std::min(x0, s.points[i].first * floor_state.width);
        x1 = std::max(x1, s.points[i].first * floor_state.width);
        y0 = std::min(y0, s.points[i].second * floor_state.height);
        y1 = std::max(y1, s.points[i].second * floor_state.height);
    }
    // Half the line's width reaches past the points, and 2 px more cover antialiasing. At height
    // 1080 and width 0.006 the line is 6.48 px wide, so the pad is 5.24 px.
    double pad = s.width * floor_state.height / 2 + 2;
    gtk_widget_queue_draw_area(floor_state.window, static_cast<int>(x0 - pad),
                               static_cast<int>(y0 - pad), static_cast<int>(x1 - x0 + 2 * pad) + 1,
                               static_cast<int>(y1 - y0 + 2 * pad) + 1);
}

// One-shot timer callback: removing the source stops it from firing again. It redraws the whole
// window because the frame runs along all four edges.
gboolean unframe(gpointer) {
    floor_state.framed = false;
    gtk_widget_queue_draw(floor_state.window);
    return G_SOURCE_REMOVE;
}

void apply(const nlohmann::json& m) {
    std::string t = m.value("t", "");
    // A missing or non-string id becomes the empty string, so such strokes share one map entry.
    std::string id = m.contains("id") && m["id"].is_string() ? m["id"].get<std::string>() : "";
    if (t == "share") {
        // Shown for 2.5 s after each share, as the overlay shows it.
        floor_state.framed = true;
        // main leaves the window hidden, so the first share is what makes it appear.
        gtk_widget_show(floor_state.window);
        gtk_widget_queue_draw(floor_state.window);
        g_timeout_add(2500, unframe, nullptr);
        send({{"t", "status"}, {"ok", true}, {"info", "floor"}});
    } else if (t == "s") {
        Stroke s;
        if (m.contains("color") && m["color"].is_string()) parse_color(m["color"], s);
        if (m.contains("w") && m["w"].is_number()) s.width = m["w"].get<double>();
        s.points = points_of(m);
        floor_state.strokes[id] = s;
        invalidate(floor_state.strokes[id], 0);
    } else if (t == "p") {
        auto it = floor_state.strokes.find(id);
        // Points for an unknown id are dropped, for instance those still arriving after a "clear".
        if (it == floor_state.strokes.end()) return;
        // Starts at the last old point, taken before the new ones are added, because the line from
        // it to the first new point must be painted too. With 5 points already there, from is 4.
        size_t from = it->second.points.empty() ? 0 : it->second.points.size() - 1;
        for (auto p : points_of(m)) it->second.points.push_back(p);
        invalidate(it->second, from);
    } else if (t == "clear") {
        floor_state.strokes.clear();
        gtk_widget_queue_draw(floor_state.window);
    }
}

// Handles one frame per call. Reading the descriptor directly leaves later frames in the pipe, so
// the watch fires again for them; a buffered read could hide them from it. The main loop waits
// here until the frame is complete.
gboolean on_input(GIOChannel*, GIOCondition, gpointer) {
    uint32_t length = 0;
    if (!read_all(reinterpret_cast<char*>(&length), 4)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    std::string body(length, '\0');
    if (!read_all(body.data(), length)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // With exceptions turned off, a body that does not parse gives a discarded value, which is not
    // an object. The frame is then ignored and the watch stays.
    auto message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_object()) apply(message);
    return G_SOURCE_CONTINUE;
}

// The overlay's area frame as it shows it after a share: 4 px, dashed 18/12, its diagnostic blue.
void draw_area_frame(cairo_t* cr) {
    const std::array<double, 2> dashes{18, 12};
    // Without the save and restore, the dash pattern would carry over to the strokes on_draw
    // paints next.
    cairo_save(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_dash(cr, dashes.data(), dashes.size(), 0);
    cairo_set_source_rgba(cr, 138 / 255.0, 180 / 255.0, 248 / 255.0, 0.9);
    // A line is centred on its path, so an inset of 2 px, half its width, keeps all 4 px inside
    // the window.
    cairo_rectangle(cr, 2, 2, floor_state.width - 4, floor_state.height - 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    // SOURCE replaces pixels, which lets transparent black erase them; under OVER this paint would
    // change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (floor_state.framed) draw_area_frame(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Goes through every stroke in order of id, not of arrival. GTK clips cr to the invalidated
    // area, so pixels outside it stay untouched.
    for (const auto& [id, s] : floor_state.strokes) {
        if (s.points.empty()) continue;
        // On an empty path the first cairo_line_to acts as a move, so no separate starting point
        // is needed.
        cairo_new_path(cr);
        for (auto [x, y] : s.points)
            cairo_line_to(cr, x * floor_state.width, y * floor_state.height);
        // A lone point has no segment to stroke; this tiny one lets the round caps show it as a
        // dot.
        if (s.points.size() == 1) cairo_rel_line_to(cr, 0.01, 0);
        cairo_set_source_rgb(cr, s.red, s.green, s.blue);
        cairo_set_line_width(cr, s.width * floor_state.height);
        cairo_stroke(cr);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    floor_state.width = area.width;
    floor_state.height = area.height;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    floor_state.window = w;
    // The RGBA visual gives the window its alpha channel and has to be set before the window is
    // realized.
    gtk_widget_set_visual(w, gdk_screen_get_rgba_visual(gdk_screen_get_default()));
    // Keeps GTK from painting the theme's background behind the drawing.
    gtk_widget_set_app_paintable(w, TRUE);
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(w), FALSE);
    gtk_window_move(GTK_WINDOW(w), area.x, area.y);
    gtk_window_set_default_size(GTK_WINDOW(w), area.width, area.height);
    g_signal_connect(w, "draw", G_CALLBACK(on_draw), nullptr);
    // G_IO_HUP wakes on_input when the other end closes the pipe; its read then fails and the main
    // loop quits.
    g_io_add_watch(g_io_channel_unix_new(0), GIOCondition(G_IO_IN | G_IO_HUP), on_input, nullptr);
    // Goes out before any reply, since on_input cannot run until gtk_main starts.
    send({{"t", "hello"}, {"version", "floor"}});
    gtk_main();
    return 0;
}
