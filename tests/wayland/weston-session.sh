#!/usr/bin/env bash
# Runs a command inside a headless Wayland desktop of its own: weston's headless backend with
# the pixman renderer, its desktop shell and XWayland, on a private D-Bus session. The command
# gets WAYLAND_DISPLAY and DISPLAY (XWayland); weston allows its screenshooter (--debug).
# Usage: tests/wayland/weston-session.sh COMMAND [ARG...]; the exit code is the command's.
# WESTON_SESSION_SIZE=WIDTHxHEIGHT sets the output's size (default 1280x720).
set -euo pipefail

if [ -z "${ZEB_IN_DBUS_SESSION:-}" ] && command -v dbus-run-session >/dev/null; then
  ZEB_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

size="${WESTON_SESSION_SIZE:-1280x720}"
if ! [[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]]; then
  echo "weston-session: WESTON_SESSION_SIZE must be WIDTHxHEIGHT, not $size" >&2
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

export XDG_RUNTIME_DIR="$work"
socket="zeb-weston-$$"
weston --backend=headless-backend.so --use-pixman --xwayland --debug --idle-time=0 \
  --socket="$socket" --width="${BASH_REMATCH[1]}" --height="${BASH_REMATCH[2]}" \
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
export NO_AT_BRIDGE=1
echo "WESTON_SESSION_DISPLAY=$DISPLAY WAYLAND_DISPLAY=$WAYLAND_DISPLAY" >&2

set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ]; then tail -n 40 "$work/weston.log" >&2 || true; fi
exit "$status"
