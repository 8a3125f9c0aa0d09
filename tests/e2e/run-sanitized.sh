#!/usr/bin/env bash
# Runs end-to-end test files (all of them unless named) against the program built with
# AddressSanitizer and UndefinedBehaviorSanitizer: `cmake --preset sanitized-program`, then
# `cmake --build build-asan --target zeb-overlay`. Every report goes to a file that the harness
# turns into the failure of the test that was running; leaks are checked when each host ends,
# except for the allocations of the libraries in toolkit-leaks.supp.
set -euo pipefail
cd "$(dirname "$0")/../.."

reports="$(mktemp -d)"
trap 'rm -rf "$reports"' EXIT
export ZEB_OVERLAY="$PWD/build-asan/zeb-overlay"
export ZEB_SANITIZER_REPORTS="$reports"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0:fast_unwind_on_malloc=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/tests/e2e/sanitizers/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan:suppressions=$PWD/tests/e2e/sanitizers/undefined.supp"
# Each of GLib's blocks on its own, so that the leak check sees them.
export G_SLICE=always-malloc
exec tests/e2e/run.sh "$@"
