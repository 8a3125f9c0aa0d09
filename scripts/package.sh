#!/usr/bin/env bash
# Builds the program and makes its Debian package: build/package/zeb-overlay_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build
cmake --build build -j"$(nproc)"
rm -rf build/package
cpack --config build/CPackConfig.cmake -G DEB -B build/package
rm -rf build/package/_CPack_Packages
ls build/package/zeb-overlay_*.deb
