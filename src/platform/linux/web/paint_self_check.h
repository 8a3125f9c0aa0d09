#pragma once

// The check that the web engine paints correctly in software on this machine, before any page
// is painted so: in a small view of its own, off the screen, the check draws a pixel, reads the
// view's own picture back until the pixel shows, clears it, and reads back until it is gone.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace zeb::gtk {

// Starts the check and returns; `done` runs later on the loop thread, with why it failed or none.
// The view shares the web process of `related`.
void check_software_painting(WebKitWebView* related,
                             std::function<void(const std::optional<std::string>& failure)> done);

}  // namespace zeb::gtk
