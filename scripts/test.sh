#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: the unit tests of the core (also
# under ThreadSanitizer), the Linux platform tests, the page tests in headless Chromium, the
# end-to-end tests of the real program under Xvfb and on a headless Wayland compositor, the
# install of its Debian package, and the Windows build under Wine.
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

tests/pages/run.sh
tests/e2e/run.sh
tests/wayland/run.sh

# The Debian package, installed with apt into a clean Debian 12 root.
scripts/package.sh
tests/package/run.sh

# Windows: the unit tests, the Win32 seams and the real program, cross-built and run under Wine.
./scripts/build-windows.sh zeb_unit_tests zeb_windows_tests zeb-overlay
ctest --test-dir build-windows --output-on-failure
