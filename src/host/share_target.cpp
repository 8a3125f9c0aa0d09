/*
 * Turns a share request into the monitor or window it shows, plus a text that describes it or
 * gives the reason for none. resolve_share parses the label, settles windows and browser tabs
 * first and picks a monitor for what remains. On Wayland that choice rests on the captured size
 * and the pointer; elsewhere the label's id counts too, as a handle and then as a position. The
 * choosers work only on the values passed to them, while resolve_share reads the desktop.
 */
#include "host/share_target.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/system.h"

namespace zeb {

namespace {

// Whole numbers without a decimal point.
std::string whole(double v) {
    // With %.0f the largest double has 309 digits, so 400 characters hold any finite value with
    // its sign and terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

bool valid_decimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Refuses an empty text and a lone sign, so an accepted text has at least one digit.
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool matches_aspect(const ShareRequest& r, double mw, double mh) {
    // An unknown share size or a monitor without height rules nothing out, and zero stays out of
    // the divisors below.
    if (r.w <= 0 || r.h <= 0 || mh <= 0) return true;
    double share = r.w / r.h;
    // The difference is relative to the share's ratio. For a 1920×1080 share (1.778) a 1366×768
    // monitor (1.779) passes, while 1920×1200 (1.6) is off by 0.1 and fails.
    return std::fabs((share - mw / mh) / share) < 0.02;
}

bool same_size(const ShareRequest& r, const ScreenRect& m) {
    // Less than one unit of difference counts as equal, so fractional sizes still match.
    return std::fabs(m.width - r.w) < 1 && std::fabs(m.height - r.h) < 1;
}

bool contains(const ScreenRect& r, const ScreenPoint& p) {
    // The right and bottom edges are excluded: with two monitors 1920 wide at x 0 and x 1920, a
    // pointer at x 1920 is in the second alone.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// On Wayland a window share carries a counter, not a window: nothing can be followed.
const char* const kWaylandWindowText =
    "sdílíte okno – ve Waylandu nelze zjistit, kde okno je, kresby jsou vidět jen v Meetu; "
    "pro kreslení sdílejte celou obrazovku";

}  // namespace

std::optional<ShareLabel> parse_share_label(const std::optional<std::string>& label) {
    if (!label) return std::nullopt;
    std::string_view text = *label;
    auto first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(first + 1);
    // For "screen:1:0" the rest is "1:0" and the piece "1"; without a second colon the piece is
    // the whole rest.
    std::string_view piece = rest.substr(0, rest.find(':'));
    if (!valid_decimal(piece)) return std::nullopt;
    // from_chars takes a leading minus but not a plus.
    if (piece.front() == '+') piece.remove_prefix(1);
    int64_t id = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    // Well-formed digits can still overflow: 9223372036854775808 is one past the int64_t maximum
    // and gives none.
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return ShareLabel{std::string(text.substr(0, first)), id};
}

std::optional<std::size_t> choose_monitor(const std::vector<Monitor>& monitors,
                                          const ShareRequest& request,
                                          const std::optional<ShareLabel>& label) {
    if (monitors.empty()) return std::nullopt;
    bool screen = label && label->kind == "screen";
    auto matches = [&](const Monitor& m) {
        return matches_aspect(request, m.rect.width, m.rect.height);
    };
    if (screen) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].handle == label->id && matches(monitors[i])) return i;
        }
    }
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (matches(monitors[i])) candidates.push_back(i);
    }
    if (candidates.empty()) {
        // No aspect fits, so that filter is dropped. From here on candidates is not empty, which
        // front() below relies on.
        for (std::size_t i = 0; i < monitors.size(); ++i) candidates.push_back(i);
    }
    if (candidates.size() == 1) return candidates.front();
    std::optional<std::size_t> sized;
    int sized_count = 0;
    for (auto i : candidates) {
        const auto& r = monitors[i].rect;
        if (std::fabs(r.width - request.w) < 1 && std::fabs(r.height - request.h) < 1) {
            sized = i;
            ++sized_count;
        }
    }
    // Two monitors of the share's size decide nothing, so the count must be exactly one.
    if (sized_count == 1) return sized;
    if (screen) {
        // A negative id becomes a huge unsigned number and fails the range check. With two
        // 1920×1080 monitors, a share of that size and "screen:1:0" matching no handle, position 1
        // selects the second.
        auto position = static_cast<uint64_t>(label->id);
        if (position < monitors.size() &&
            std::ranges::find(candidates, static_cast<std::size_t>(position)) != candidates.end()) {
            return static_cast<std::size_t>(position);
        }
    }
    for (auto i : candidates) {
        if (monitors[i].primary) return i;
    }
    return candidates.front();
}

std::vector<std::size_t> captured_fits(const std::vector<Monitor>& monitors,
                                       const ShareRequest& request) {
    std::vector<std::size_t> fits;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (same_size(request, monitors[i].rect)) fits.push_back(i);
    }
    // With an unknown size of 0×0 no real monitor has the size, but matches_aspect accepts each
    // one, so all of them fit.
    if (fits.empty()) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (matches_aspect(request, monitors[i].rect.width, monitors[i].rect.height))
                fits.push_back(i);
        }
    }
    if (fits.empty()) {
        for (std::size_t i = 0; i < monitors.size(); ++i) fits.push_back(i);
    }
    return fits;
}

std::optional<std::size_t> choose_captured_monitor(const std::vector<Monitor>& monitors,
                                                   const ShareRequest& request,
                                                   const std::optional<ScreenPoint>& pointer) {
    if (monitors.empty()) return std::nullopt;
    auto fits = captured_fits(monitors, request);
    if (fits.size() == 1) return fits.front();
    if (pointer) {
        for (auto i : fits) {
            if (contains(monitors[i].rect, *pointer)) return i;
        }
    }
    // Reached when the pointer is unknown or lies outside the fitting monitors.
    for (auto i : fits) {
        if (monitors[i].primary) return i;
    }
    return fits.front();
}

std::string monitor_description(const Monitor& monitor) {
    return "monitor " + monitor.name + " (" + whole(monitor.rect.width) + "×" +
           whole(monitor.rect.height) + ")";
}

std::optional<ScreenRect> shared_window_rect(int64_t window_id) {
    return desktop_window_frame(window_id);
}

ShareResolution resolve_share(const ShareRequest& request) {
    auto label = parse_share_label(request.label);
    std::string label_text = request.label.value_or("");
    bool label_window = label && label->kind == "window";
    const bool wayland = system_wayland_session();
    // Either the surface or the label's kind marks a window share, but only the label can supply
    // the id.
    if (request.surface == "window" || label_window) {
        if (wayland) return {std::nullopt, kWaylandWindowText};
        if (!label_window) {
            return {std::nullopt,
                    "sdílené okno: Chrome nepředal jeho ID (label \"" + label_text + "\")"};
        }
        // Looked up to confirm the window and describe it. The target carries the id, not this
        // rectangle, because the window may move.
        auto rect = shared_window_rect(label->id);
        if (!rect)
            return {std::nullopt, "sdílené okno " + std::to_string(label->id) + " nenalezeno"};
        std::string text = "okno " + std::to_string(label->id) + " (" + whole(rect->width) + "×" +
                           whole(rect->height) + ")";
        if (request.w > 0 && request.h > 0 && rect->width > 0 && rect->height > 0) {
            double share = request.w / request.h;
            // A mismatch only adds a warning; the target is still returned. A 1600×900 share of a
            // 1600×1000 window gives (1.778 - 1.6) / 1.778 = 0.1, above 0.05.
            if (std::fabs((share - rect->width / rect->height) / share) > 0.05) {
                text += ", pozor: poměr stran sdílení " + whole(request.w) + "×" +
                        whole(request.h) + " nesedí";
            }
        }
        return {WindowTarget{label->id}, text};
    }
    if (request.surface == "browser" || label_text.starts_with("web-contents")) {
        return {std::nullopt, "sdílíte kartu prohlížeče – kresby jsou vidět jen v Meetu"};
    }
    auto monitors = desktop_monitors();
    auto chosen = wayland ? choose_captured_monitor(monitors, request, desktop_pointer_position())
                          : choose_monitor(monitors, request, label);
    if (!chosen) return {std::nullopt, "nenalezen žádný monitor"};
    const auto& m = monitors[*chosen];
    // Set even when the pointer settled the choice: with several fits, the size alone did not
    // identify the monitor.
    const bool guessed = wayland && captured_fits(monitors, request).size() > 1;
    return {MonitorTarget{m.rect}, monitor_description(m), guessed};
}

}  // namespace zeb
