#!/usr/bin/env bash
# Runs a command inside a virtual X11 desktop of its own: Xvfb (1920x1080, RandR), the xcompmgr
# compositing manager (transparent windows) and the openbox window manager (keep-above,
# frames, minimising), on a private D-Bus session. Prints the display as X11_SESSION_DISPLAY.
# Usage: tests/x11-session.sh COMMAND [ARG...]; the exit code is the command's.
# X11_SESSION_SIZE=WIDTHxHEIGHT gives the screen another size (the benchmarks use 3840x2160).
set -euo pipefail

if [ -z "${ZEB_IN_DBUS_SESSION:-}" ] && command -v dbus-run-session >/dev/null; then
  ZEB_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

size="${X11_SESSION_SIZE:-1920x1080}"
if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "x11-session: X11_SESSION_SIZE must be WIDTHxHEIGHT, not $size" >&2
  exit 2
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" +extension RANDR -nolisten tcp -noreset \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log" >&2
  echo "x11-session: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# An X11 desktop: nothing may take the Wayland session's paths.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
# No accessibility bus on the test desktop: nothing reads it, and it would start two daemons.
export NO_AT_BRIDGE=1
echo "X11_SESSION_DISPLAY=$DISPLAY" >&2

xcompmgr >/dev/null 2>&1 &
pids+=($!)
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
# xcompmgr announces itself only through a selection; give it a moment and check it lives.
sleep 0.3
kill -0 "${pids[1]}" || { echo "x11-session: xcompmgr did not start" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit "$status"
