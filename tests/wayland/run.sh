#!/usr/bin/env bash
# Runs the smoke test of the real program on a Wayland compositor (weston with XWayland, shown
# in a virtual X server that supplies its seat). The program is build/zeb-overlay unless
# ZEB_OVERLAY names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
export X11_SESSION_SIZE=1280x720
exec tests/x11-session.sh tests/wayland/weston-session.sh \
  node --test --test-concurrency=1 tests/wayland/ </dev/null
