#!/usr/bin/env bash
# The benchmark of the real program beside the floor of the display stack (a plain GTK/cairo
# window), in virtual desktops of 1920x1080 and 3840x2160 (Xvfb, xcompmgr, openbox). Builds what
# it needs into build/ and prints the figures as Markdown tables, then where a stroke's time goes
# (bench/paint_breakdown.mjs). Never fails on the figures.
# Usage: bench/run-overlay-bench.sh [WIDTHxHEIGHT...]
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_LINUX_PLATFORM=ON >/dev/null
fi
cmake --build build -j"$(nproc)" --target zeb-overlay floor_window pixel_watch ink_floor ink_watch >/dev/null

for size in "${sizes[@]}"; do
  X11_SESSION_SIZE="$size" BENCH_WIDTH="${size%x*}" BENCH_HEIGHT="${size#*x}" \
    tests/x11-session.sh node bench/overlay_bench.mjs </dev/null 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
  X11_SESSION_SIZE="$size" BENCH_WIDTH="${size%x*}" BENCH_HEIGHT="${size#*x}" \
    tests/x11-session.sh node bench/paint_breakdown.mjs </dev/null 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
done
