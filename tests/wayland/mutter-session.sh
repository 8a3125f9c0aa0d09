#!/usr/bin/env bash
# Runs a command on GNOME's compositor: mutter as a nested Wayland compositor with XWayland, in a
# window of the X server around it, whose pointer and keyboard are mutter's seat (input goes
# through the compositor as on a real desktop). Run it inside tests/x11-session.sh.
# The command gets WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (mutter's XWayland),
# XDG_SESSION_TYPE=wayland, OUTER_DISPLAY (the X server around mutter, where input is injected)
# and MUTTER_OUTPUT_SIZE (WIDTHxHEIGHT of mutter's output).
# Usage: tests/x11-session.sh tests/wayland/mutter-session.sh COMMAND [ARG...]
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  echo "mutter-session: needs an X server around it (run inside tests/x11-session.sh)" >&2
  exit 2
fi

work="$(mktemp -d)"
chmod 700 "$work"
mutter_pid=""
cleanup() {
  if [ -n "$mutter_pid" ]; then kill "$mutter_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export OUTER_DISPLAY="$DISPLAY"
export XDG_RUNTIME_DIR="$work"
export MUTTER_OUTPUT_SIZE="${MUTTER_OUTPUT_SIZE:-1280x720}"
socket="zeb-mutter-$$"
MUTTER_DEBUG_DUMMY_MODE_SPECS="$MUTTER_OUTPUT_SIZE" \
  mutter --nested --wayland --wayland-display="$socket" >"$work/mutter.log" 2>&1 &
mutter_pid=$!

# mutter names its XWayland display in its log once it accepts X11 clients.
display=""
for _ in $(seq 150); do
  display="$(grep -o 'Using public X11 display :[0-9]*' "$work/mutter.log" 2>/dev/null |
    grep -o ':[0-9]*$' || true)"
  [ -n "$display" ] && [ -S "$work/$socket" ] && break
  sleep 0.1
done
auth="$(find "$work" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n1)"
if [ -z "$display" ] || [ -z "$auth" ] || ! kill -0 "$mutter_pid" 2>/dev/null; then
  cat "$work/mutter.log" >&2 || true
  echo "mutter-session: mutter with XWayland did not start" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$socket" DISPLAY="$display" XAUTHORITY="$auth" XDG_SESSION_TYPE=wayland
echo "MUTTER_SESSION_DISPLAY=$DISPLAY WAYLAND_DISPLAY=$WAYLAND_DISPLAY" >&2

set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ]; then tail -n 40 "$work/mutter.log" >&2 || true; fi
exit "$status"
