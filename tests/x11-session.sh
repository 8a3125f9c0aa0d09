#!/usr/bin/env bash
# Runs a command inside a virtual X11 desktop of its own: Xvfb (1920x1080, RandR), the xcompmgr
# compositing manager (transparent windows) and the openbox window manager (keep-above,
# frames, minimising), on a private D-Bus session. Prints the display as X11_SESSION_DISPLAY.
# Usage: tests/x11-session.sh COMMAND [ARG...]; the exit code is the command's.
# X11_SESSION_SIZE=WIDTHxHEIGHT gives the screen another size (the benchmarks use 3840x2160).
# X11_SESSION_MONITORS=WxH,WxH[,...] gives it several RandR monitors side by side, left to right,
# the first one primary: Xorg with its dummy driver instead of Xvfb, whose RandR has one output.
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

# Xorg with the dummy driver, one output per monitor, left to right (run as root: Xorg reads a
# configuration file from anywhere only then).
start_xorg_dummy() {
  local total_width=0 max_height=0 size
  IFS=, read -ra monitor_sizes <<<"$X11_SESSION_MONITORS"
  for size in "${monitor_sizes[@]}"; do
    if ! [[ "$size" =~ ^([0-9]+)x([0-9]+)$ ]]; then
      echo "x11-session: X11_SESSION_MONITORS must be WxH,WxH,..., not $X11_SESSION_MONITORS" >&2
      exit 2
    fi
    total_width=$((total_width + BASH_REMATCH[1]))
    max_height=$((BASH_REMATCH[2] > max_height ? BASH_REMATCH[2] : max_height))
  done
  cat >"$work/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 524288
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $total_width $max_height
  EndSubSection
EndSection
CONF
  mkdir -p "$work/xorg.conf.d"
  exec 3>"$work/display"
  Xorg -config "$work/xorg.conf" -configdir "$work/xorg.conf.d" -logfile "$work/xorg.log" \
    -nolisten tcp -noreset -displayfd 3 >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
}

# Each monitor an output with a mode of its size (60 Hz, reduced blanking), placed right of the
# one before.
place_dummy_monitors() {
  local i=0 x=0 size width height mode clock
  for size in "${monitor_sizes[@]}"; do
    width="${size%x*}"
    height="${size#*x}"
    mode="zeb${width}x${height}"
    clock=$(((width + 160) * (height + 40) * 60 / 1000000))
    xrandr | grep -q "^  *$mode " ||
      xrandr --newmode "$mode" "$clock" "$width" $((width + 48)) $((width + 80)) $((width + 160)) \
      "$height" $((height + 3)) $((height + 8)) $((height + 40)) +hsync -vsync
    xrandr --addmode "DUMMY$i" "$mode"
    xrandr --output "DUMMY$i" --mode "$mode" --pos "${x}x0"
    x=$((x + width))
    i=$((i + 1))
  done
  xrandr --output DUMMY0 --primary
}

if [ -n "${X11_SESSION_MONITORS:-}" ]; then
  start_xorg_dummy
else
  # -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" +extension RANDR -nolisten tcp -noreset \
    >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
fi
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log" >&2
  echo "x11-session: the X server did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# An X11 desktop: nothing may take the Wayland session's paths.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
# No accessibility bus on the test desktop: nothing reads it, and it would start two daemons.
export NO_AT_BRIDGE=1
echo "X11_SESSION_DISPLAY=$DISPLAY" >&2
[ -z "${X11_SESSION_MONITORS:-}" ] || place_dummy_monitors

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
