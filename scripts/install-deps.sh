#!/usr/bin/env bash
# Installs every Debian and npm package the build, the demo and the tests need.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config clang-format clang-tidy clang libclang-rt-14-dev llvm
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libayatana-appindicator3-dev
  libx11-dev libxrandr-dev libxtst-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  xvfb xauth xserver-xorg-core xserver-xorg-video-dummy xcompmgr openbox xdotool x11-utils
  x11-xserver-utils imagemagick librsvg2-bin wmctrl python3-xlib
  trayer weston mutter xwayland python3-dbusmock gnome-shell gjs xdg-desktop-portal
  kwin-wayland xdg-desktop-portal-kde kded5 plasma-workspace plasma-desktop qtwayland5
  chromium dbus-x11 at-spi2-core fonts-dejavu-core fonts-noto-color-emoji debootstrap
)
# Node.js may come from elsewhere on a developer machine; only add Debian's when absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

scripts/apt-install.sh "${packages[@]}"

if [ -f package.json ] && { [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/prettier ]; }; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund </dev/null
fi
