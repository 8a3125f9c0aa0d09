#!/usr/bin/env bash
# Renders the application icon from its SVG into the PNG sizes the desktop and the build use.
# Needs rsvg-convert (Debian package librsvg2-bin). Run it after changing the SVG; commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "zeb-overlay-$size.png" zeb-overlay.svg
done
