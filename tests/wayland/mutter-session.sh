#!/usr/bin/env bash
# Runs a command on GNOME's compositor: mutter as a nested Wayland compositor with XWayland, in a
# window of the X server around it, whose pointer and keyboard are mutter's seat (input goes
# through the compositor as on a real desktop). Run it inside tests/x11-session.sh.
# The command gets WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (mutter's XWayland),
# XDG_SESSION_TYPE=wayland, OUTER_DISPLAY (the X server around mutter, where input is injected)
# and MUTTER_OUTPUT_SIZE (WIDTHxHEIGHT of mutter's output).
# Usage: tests/x11-session.sh tests/wayland/mutter-session.sh COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/nested-compositor.sh"
nested_prepare mutter

export MUTTER_OUTPUT_SIZE="${MUTTER_OUTPUT_SIZE:-1280x720}"
MUTTER_DEBUG_DUMMY_MODE_SPECS="$MUTTER_OUTPUT_SIZE" \
  mutter --nested --wayland --wayland-display="$socket" >"$compositor_log" 2>&1 &
compositor_pid=$!

# mutter names its XWayland display in its log once it accepts X11 clients.
nested_wait_for_display 'Using public X11 display :[0-9]*' 150
auth="$(find "$work" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n1)"
nested_fail_unless test -n "$display" -a -n "$auth"
export WAYLAND_DISPLAY="$socket" DISPLAY="$display" XAUTHORITY="$auth" XDG_SESSION_TYPE=wayland
nested_run "$@"
