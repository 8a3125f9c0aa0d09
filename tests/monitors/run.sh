#!/usr/bin/env bash
# Runs the end-to-end tests that need two monitors of one size (1920x1080 side by side, the left
# one primary), in a virtual X11 desktop of their own. The program is build/zeb-overlay unless
# ZEB_OVERLAY names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
X11_SESSION_MONITORS=1920x1080,1920x1080 exec tests/x11-session.sh \
  node --test --test-concurrency=1 "${@:-tests/monitors/}" </dev/null
