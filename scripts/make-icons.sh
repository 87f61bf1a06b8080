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
# The Windows programs' icon: the same PNGs in one .ico (entries stored as
# PNG, which Windows reads from Vista on), packaging/icons/oxbelt.ico.
python3 - <<'PY'
import struct
sizes = [16, 24, 32, 48, 64, 128, 256]
images = [open(f"packaging/icons/{s}/oxbelt.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for size, image in zip(sizes, images):
    out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
open("packaging/icons/oxbelt.ico", "wb").write(out + b"".join(images))
PY
