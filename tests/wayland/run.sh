#!/usr/bin/env bash
# Runs the smoke test of the real program on a headless Wayland compositor (weston with
# XWayland). The program is build/zeb-overlay unless ZEB_OVERLAY names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec tests/wayland/weston-session.sh node --test --test-concurrency=1 tests/wayland/ </dev/null
