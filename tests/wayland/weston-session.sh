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

if [ -z "${DISPLAY:-}" ]; then
  echo "weston-session: needs an X server around it (run inside tests/x11-session.sh)" >&2
  exit 2
fi

work="$(mktemp -d)"
chmod 700 "$work"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export OUTER_DISPLAY="$DISPLAY"
export XDG_RUNTIME_DIR="$work"
socket="zeb-weston-$$"
# The kiosk shell: weston's desktop shell places XWayland toplevels itself (cascaded below its
# panel) whatever position the window asks for; the kiosk shell keeps a window of the output's
# size at the output's origin.
# The output is as large as the X server around it from the start, so XWayland's screen, weston's
# output and the outer coordinates of injected input all agree.
read -r width height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
weston --backend=x11-backend.so --use-pixman --fullscreen --width="$width" --height="$height" \
  --xwayland --debug --idle-time=0 --shell=kiosk-shell.so --socket="$socket" \
  --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!

# XWayland's display number is in the log once its socket listens; XWayland itself starts with
# the first X11 client.
display=""
for _ in $(seq 100); do
  display="$(grep -o 'xserver listening on display :[0-9]*' "$work/weston.log" 2>/dev/null |
    grep -o ':[0-9]*$' || true)"
  [ -n "$display" ] && [ -S "$work/$socket" ] && break
  sleep 0.1
done
if [ -z "$display" ] || ! kill -0 "$weston_pid" 2>/dev/null; then
  cat "$work/weston.log" >&2 || true
  echo "weston-session: weston with XWayland did not start" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$socket" DISPLAY="$display"
unset XDG_SESSION_TYPE
echo "WESTON_SESSION_DISPLAY=$DISPLAY WAYLAND_DISPLAY=$WAYLAND_DISPLAY" >&2

set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ]; then tail -n 40 "$work/weston.log" >&2 || true; fi
exit "$status"
