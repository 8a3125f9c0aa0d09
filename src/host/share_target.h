#pragma once

// Which screen or window a share shows: the request, its label and the resolution.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/desktop.h"

namespace zeb {

// What the presenter shares, from the "share" message.
struct ShareRequest {
    double w = 0;
    double h = 0;
    std::optional<std::string> surface;
    std::optional<std::string> label;

    bool operator==(const ShareRequest&) const = default;
};

// "kind:id[:more]" with a strict signed 64-bit decimal id.
struct ShareLabel {
    std::string kind;
    int64_t id = 0;

    bool operator==(const ShareLabel&) const = default;
};

// None unless the second piece is an optional single sign and at least one digit, nothing else,
// within the signed 64-bit range.
std::optional<ShareLabel> parse_share_label(const std::optional<std::string>& label);

struct MonitorTarget {
    ScreenRect rect;
};
struct WindowTarget {
    int64_t window_id = 0;
};
// A target and its description, or no target and the reason.
struct ShareResolution {
    std::optional<std::variant<MonitorTarget, WindowTarget>> target;
    std::string text;  // the description, or the reason when there is no target
    // The monitor was one of several that fit the captured size: the presenter should know.
    bool guessed = false;
};

// The index of the shared monitor on X11: the one whose id the label names, if its aspect fits;
// else among those of the share's aspect (or all), the only one, the only one of its size, the
// one at the label's position, the primary one, the first. None for an empty list.
std::optional<std::size_t> choose_monitor(const std::vector<Monitor>& monitors,
                                          const ShareRequest& request,
                                          const std::optional<ShareLabel>& label);

// The monitors a captured size fits, in enumeration order: those of the size, else those of its
// aspect, else all.
std::vector<std::size_t> captured_fits(const std::vector<Monitor>& monitors,
                                       const ShareRequest& request);

// A Wayland session's rule: the monitor whose size is the captured size; when several fit, the
// one under the pointer, else the primary one, else the first. When none has the size, the
// same among those with the share's aspect, and when none has that either, among all.
std::optional<std::size_t> choose_captured_monitor(const std::vector<Monitor>& monitors,
                                                   const ShareRequest& request,
                                                   const std::optional<ScreenPoint>& pointer);

// "monitor NAME (W×H)", the description of a monitor target.
std::string monitor_description(const Monitor& monitor);

// What a share shows: a window, a monitor or nothing, and the text that says so; without side
// effects.
ShareResolution resolve_share(const ShareRequest& request);

// The on-screen rectangle of another application's window; none when it is gone or minimised.
std::optional<ScreenRect> shared_window_rect(int64_t window_id);

}  // namespace zeb
