#!/usr/bin/env bash
# Runs a command on a Wayland compositor of its own: weston with the pixman renderer, its kiosk
# shell and XWayland. Weston shows its output full-screen on the X server it runs in (its X11
# backend), so the pointer and keyboard of that server are weston's seat: input then goes
# through the compositor as on a real desktop. (Weston's headless backend has no seat at all,
# XWayland there drops a client that injects pointer input through XTEST, and here it also
# placed the overlay off the origin and showed no stroke in some runs.)
# Run it inside tests/x11-session.sh. The command gets WAYLAND_DISPLAY, DISPLAY (XWayland) and
# OUTER_DISPLAY (the X server around weston, where input is injected); weston allows its
# screenshooter (--debug).
# Usage: tests/x11-session.sh tests/wayland/weston-session.sh COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/nested-compositor.sh"
nested_prepare weston

# The kiosk shell: weston's desktop shell places XWayland toplevels itself (cascaded below its
# panel) whatever position the window asks for; the kiosk shell keeps a window of the output's
# size at the output's origin.
# The output is as large as the X server around it from the start, so XWayland's screen, weston's
# output and the outer coordinates of injected input all agree.
read -r width height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
weston --backend=x11-backend.so --use-pixman --fullscreen --width="$width" --height="$height" \
  --xwayland --debug --idle-time=0 --shell=kiosk-shell.so --socket="$socket" \
  --log="$compositor_log" >/dev/null 2>&1 &
compositor_pid=$!

# XWayland's display number is in the log once its socket listens; XWayland itself starts with
# the first X11 client.
nested_wait_for_display 'xserver listening on display :[0-9]*' 100
nested_fail_unless test -n "$display"
export WAYLAND_DISPLAY="$socket" DISPLAY="$display"
unset XDG_SESSION_TYPE
nested_run "$@"
