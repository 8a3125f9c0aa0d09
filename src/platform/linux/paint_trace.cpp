/*
 * Writes trace lines to standard error, stamped with the current monotonic time or one the caller
 * gives.
 */
#include "platform/linux/paint_trace.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace zeb::gtk {

bool paint_trace_enabled() {
    // Read once, at the first call; even an empty value switches the trace on.
    static const bool enabled = std::getenv("ZEB_PAINT_TRACE") != nullptr;
    return enabled;
}

void paint_trace_step(const char* step, const std::string& label, std::optional<int> value) {
    if (!paint_trace_enabled()) return;
    // Microseconds to milliseconds: 1234567 is written as 1234.567.
    paint_trace_step_at(step, label, static_cast<double>(g_get_monotonic_time()) / 1000.0, value);
}

void paint_trace_step_at(const char* step, const std::string& label, double at_ms,
                         std::optional<int> value) {
    if (!paint_trace_enabled()) return;
    if (value) {
        std::fprintf(stderr, "zeb-paint-trace %s %s %.3f %d\n", step, label.c_str(), at_ms, *value);
    } else {
        std::fprintf(stderr, "zeb-paint-trace %s %s %.3f\n", step, label.c_str(), at_ms);
    }
}

}  // namespace zeb::gtk
