#!/usr/bin/env bash
# Draws the lamps enlarged eight times into a PNG, to look at them (every
# colour lit and unlit, round and square), with build/bin/oxbelt-lamp-sheet.
#   scripts/lamp-sheet.sh [PNG]   # default build/lamp-sheet.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/lamp-sheet.png}
scripts/setup.sh >/dev/null
build/bin/oxbelt-lamp-sheet "$out"
