#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests under Wine need: the posix-threads
# mingw-w64 compiler, Wine, and the virtual desktop's tools. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest nlohmann-json3-dev
  icoutils wine wine64 xvfb xauth xcompmgr openbox xdotool x11-utils dbus-x11
)

scripts/apt-install.sh "${packages[@]}"
