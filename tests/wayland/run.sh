#!/usr/bin/env bash
# Runs the smoke tests of the real program on Wayland compositors: weston with XWayland, then
# mutter (GNOME's compositor) with XWayland, each shown in a virtual X server that supplies its
# seat, then a headless GNOME Shell session with two monitors and a KDE Plasma 5.27 session. The
# program is build/zeb-overlay unless ZEB_OVERLAY names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
X11_SESSION_SIZE=1280x720 tests/x11-session.sh tests/wayland/weston-session.sh \
  node --test --test-concurrency=1 tests/wayland/weston_smoke.test.mjs </dev/null
tests/x11-session.sh tests/wayland/mutter-session.sh \
  node --test --test-concurrency=1 tests/wayland/mutter_smoke.test.mjs </dev/null
tests/wayland/gnome-shell-session.sh \
  node --test --test-concurrency=1 tests/wayland/gnome_shell.test.mjs </dev/null
tests/wayland/kde-session.sh \
  node --test --test-concurrency=1 tests/wayland/kde_plasma.test.mjs </dev/null
