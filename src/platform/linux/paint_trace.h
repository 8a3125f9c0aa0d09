#pragma once

// Where the time of a drawn frame goes, for the benchmark: with ZEB_PAINT_TRACE set, each step
// of a page update writes "zeb-paint-trace STEP LABEL MS [VALUE]" to standard error (never to
// standard output, the native-messaging channel), MS on the CLOCK_MONOTONIC clock in
// milliseconds, LABEL the window's:
//   eval    the shell hands a script to the window's web view;
//   input   the window's web view gets a pointer motion from the toolkit (VALUE: its x in the
//           view);
//   apply   the page's zebApply is entered (the page's own clock, converted);
//   move    the page's pointermove listeners start (VALUE: the x of the event's last sample);
//   drawn   the page has painted its canvas: the end of the animation frame or pointer event in
//           which it did;
//   store   an update of the web process reaches a view's backing store in the program (painted
//           in software only; LABEL "*", as the store does not know its view);
//   draw    the window's web view has painted into the window (the UI process's paint);
// then the X server shows it. Without the switch nothing is attached and nothing is written.

#include <optional>
#include <string>

namespace zeb::gtk {

bool paint_trace_enabled();
// Writes one step now.
void paint_trace_step(const char* step, const std::string& label,
                      std::optional<int> value = std::nullopt);
// Writes one step that happened at `at_ms`.
void paint_trace_step_at(const char* step, const std::string& label, double at_ms,
                         std::optional<int> value = std::nullopt);

}  // namespace zeb::gtk
