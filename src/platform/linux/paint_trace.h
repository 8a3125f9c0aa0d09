#pragma once

// Where the time of a drawn frame goes, for the benchmark: with ZEB_PAINT_TRACE set, each step
// of a page update writes "zeb-paint-trace STEP LABEL MS" to standard error (never to standard
// output, the native-messaging channel), MS on the CLOCK_MONOTONIC clock in milliseconds:
//   eval    the shell hands a script to the window's web view;
//   apply   the page's zebApply is entered (the page's own clock, converted);
//   frame   the page's next animation frame after it has drawn the canvas;
//   draw    the window's web view has painted into the window (the UI process's paint);
// then the X server shows it. Without the switch nothing is attached and nothing is written.

#include <string>

namespace zeb::gtk {

bool paint_trace_enabled();
// Writes one step now.
void paint_trace_step(const char* step, const std::string& label);
// Writes one step that happened at `at_ms`.
void paint_trace_step_at(const char* step, const std::string& label, double at_ms);

}  // namespace zeb::gtk
