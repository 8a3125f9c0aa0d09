#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests under Wine need: the posix-threads
# mingw-w64 compiler, Wine, the virtual desktop's tools, and the packaging tools (wixl and
# msitools for the installer, osslsigncode and openssl for signing, zip and unzip for the
# portable archive). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest nlohmann-json3-dev
  icoutils wine wine64 xvfb xauth xcompmgr openbox xdotool x11-utils dbus-x11
  wixl msitools osslsigncode openssl zip unzip
)

scripts/apt-install.sh "${packages[@]}"
