#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: the unit tests of the core (also
# under ThreadSanitizer, and under AddressSanitizer with UndefinedBehaviorSanitizer), a short run
# of each fuzz target, the real program under those two sanitizers through a part of its
# end-to-end tests, the Linux platform tests, the page tests in headless Chromium, the
# end-to-end tests of the real program under Xvfb, on two monitors and on a headless Wayland
# compositor, the install of its Debian package, and the Windows build and its installer under
# Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/check-includes.sh
./scripts/check-format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_LINUX_PLATFORM=ON -DZEB_TSAN=OFF
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure

# The threads of the host (reader, followers, concurrent senders) under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DZEB_TSAN=ON -DZEB_LINUX_PLATFORM=OFF \
  -DZEB_BENCH=OFF
cmake --build build-tsan -j"$(nproc)" --target zeb_unit_tests
# Newer kernels randomise mappings beyond what this ThreadSanitizer runtime expects.
TSAN_OPTIONS="halt_on_error=1" setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang, the `fuzz` preset),
# then each fuzz target for 30 s from its seed corpus; scripts/fuzz.sh runs them for longer.
cmake --preset fuzz
cmake --build build-fuzz -j"$(nproc)" --target zeb_unit_tests zeb_fuzz_targets
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-fuzz --output-on-failure
./scripts/fuzz.sh all 30

# The real program and its modules under AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# the `sanitized-program` preset, in build-asan): the end-to-end files of the share, strokes
# painted in software and composited, a lost page, the flood, the ways a host ends, the tray, the
# portals and the notifications. Any report fails the test it came up in.
cmake --preset sanitized-program
cmake --build build-asan -j"$(nproc)" --target zeb-overlay
tests/e2e/run-sanitized.sh tests/e2e/run.sh \
  tests/e2e/{share,drawing,rendering,page_crash,flood,host_lifecycle,tray,wayland_portal}.test.mjs
tests/e2e/run-sanitized.sh tests/monitors/run.sh

tests/pages/run.sh
tests/e2e/run.sh
tests/monitors/run.sh
# The same program on three monitors side by side, and on a HiDPI screen at scale 2 (elsewhere
# these two files skip).
X11_SESSION_MONITORS=1920x1080,1280x720,1280x1024 tests/e2e/run.sh tests/e2e/monitors.test.mjs
X11_SESSION_SIZE=3840x2160 tests/e2e/run.sh tests/e2e/hidpi.test.mjs
tests/wayland/run.sh

# The Debian package, installed with apt into a clean Debian 12 root.
scripts/package.sh
tests/package/run.sh

# Windows: the unit tests, the Win32 seams, the real program and its installer, cross-built and run
# under Wine.
./scripts/build-windows.sh zeb_unit_tests zeb_windows_tests zeb_windows_shell_contract zeb-overlay \
  zeb_webview2_standin
ctest --test-dir build-windows --output-on-failure
