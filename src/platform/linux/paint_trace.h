#pragma once

// Where the time of a drawn frame goes, for the benchmark: with ZEB_PAINT_TRACE set, each step
// of a page update writes "zeb-paint-trace STEP LABEL MS" to standard error (never to standard
// output, the native-messaging channel), MS on the CLOCK_MONOTONIC clock in milliseconds:
//   eval    the shell hands a script to the window's web view;
//   apply   the page's zebApply is entered (the page's own clock, converted);
//   frame   the page's next animation frame after it has drawn the canvas;
//   draw    the window's web view has painted into the window (the UI process's paint);
// then the X server shows it. Without the switch nothing is attached and nothing is written.

#include <webkit2/webkit2.h>

#include <string>

namespace zeb::gtk {

bool paint_trace_enabled();
// Writes one step now.
void paint_trace_step(const char* step, const std::string& label);
// Attaches the page-side steps and the paint step to a window's view, when the switch is on.
void attach_paint_trace(WebKitUserContentManager* manager, WebKitWebView* view,
                        const std::string& label);

}  // namespace zeb::gtk
