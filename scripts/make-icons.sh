#!/usr/bin/env bash
# Renders the desktop icon packaging/icons/oxbelt.svg (the window's icon drawn
# as shapes) into the hicolor sizes the packages install, packaging/icons/N/.
# Run it after changing the drawing and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || {
  SUDO=(); [[ $(id -u) -ne 0 ]] && SUDO=(sudo)
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends \
    librsvg2-bin </dev/null
}
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "packaging/icons/$size"
  rsvg-convert -w "$size" -h "$size" packaging/icons/oxbelt.svg -o "packaging/icons/$size/oxbelt.png"
done
