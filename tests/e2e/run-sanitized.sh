#!/usr/bin/env bash
# Runs an end-to-end runner (tests/e2e/run.sh unless named, or tests/monitors/run.sh) with its
# arguments against the program built with AddressSanitizer and UndefinedBehaviorSanitizer:
# `cmake --preset sanitized-program`, then `cmake --build build-asan --target zeb-overlay`.
#
#   tests/e2e/run-sanitized.sh [RUNNER [FILE...]]
#
# Every report goes to a file that the harness turns into the failure of the test that was
# running (tests/e2e/sanitizer_reports.mjs); leaks are checked when each host ends, but for the
# toolkit's own (tests/e2e/sanitizers/toolkit-leaks).
set -euo pipefail
cd "$(dirname "$0")/../.."

reports="$(mktemp -d)"
trap 'rm -rf "$reports"' EXIT
export ZEB_OVERLAY="$PWD/build-asan/zeb-overlay"
export ZEB_SANITIZER_REPORTS="$reports"
# The files decide, not the exit code: the leak check reports the toolkit's leaks too. Stacks are
# unwound in full, through libraries built without frame pointers, to tell whose a leak is. The
# interception of __tls_get_addr makes this runtime's leak check crash on Debian 12's C library.
export ASAN_OPTIONS="detect_leaks=1:exitcode=0:fast_unwind_on_malloc=0:intercept_tls_get_addr=0:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan:suppressions=$PWD/tests/e2e/sanitizers/undefined.supp"
# Each of GLib's blocks on its own, so that the leak check sees them.
export G_SLICE=always-malloc
exec "${@:-tests/e2e/run.sh}"
