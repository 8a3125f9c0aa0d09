#!/usr/bin/env bash
# Runs the end-to-end tests of the real program, one file after another, in a virtual X11
# desktop of their own (Xvfb, xcompmgr, openbox). Works without a display and without a
# terminal, as root too. The program is build/zeb-overlay unless ZEB_OVERLAY
# names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec tests/x11-session.sh node --test --test-concurrency=1 "${@:-tests/e2e/}" </dev/null
