#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demonstration: `zeb-overlay --demo` shares the
# screen, draws two strokes on the overlay and exits after about 6.6 s. Without a display it
# runs in a virtual X11 desktop (Xvfb with xcompmgr and openbox). A screenshot taken while the
# strokes are visible is saved as artifacts/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${ZEB_DEMO_INNER:-}" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_LINUX_PLATFORM=ON -DZEB_TSAN=OFF
  cmake --build build -j"$(nproc)" --target zeb-overlay
  if [ -z "${DISPLAY:-}" ]; then ZEB_DEMO_INNER=1 exec tests/x11-session.sh "$0" "$@"; fi
fi

mkdir -p artifacts
shot="$PWD/artifacts/demo.png"
rm -f "$shot"
frames="$(mktemp)"
trap 'rm -f "$frames"' EXIT
build/zeb-overlay --demo </dev/null >"$frames" &
demo=$!
# The status frame follows the share. The page then loads and draws the strokes; the yellow
# rectangle's top edge crosses the middle of the screen at a quarter of its height.
for _ in $(seq 200); do [ -s "$frames" ] && break; sleep 0.05; done
probe_x=$(( $(xwininfo -root | awk '/Width:/ {print $2}') / 2 ))
probe_y=$(( $(xwininfo -root | awk '/Height:/ {print $2}') / 4 ))
for _ in $(seq 100); do
  pixel="$(import -window root -crop "1x1+$probe_x+$probe_y" -depth 8 txt:- | tail -n1)"
  [[ "$pixel" =~ \(([0-9]+),([0-9]+),([0-9]+) ]] &&
    [ "${BASH_REMATCH[1]}" -gt 180 ] && [ "${BASH_REMATCH[2]}" -gt 140 ] &&
    [ "${BASH_REMATCH[3]}" -lt 90 ] && break
  sleep 0.05
done
import -window root "$shot"
echo "screenshot: $shot"
set +e
wait "$demo"
status=$?
set -e
echo "zeb-overlay --demo exited with code $status"
exit "$status"
