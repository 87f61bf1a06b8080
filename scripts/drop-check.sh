#!/usr/bin/env bash
# Drags the example pair onto the real window as an operator does, on a
# virtual X display: build/bin/oxbelt-drag-source stands in for the file
# manager and prints what the window answers while the file is over it (the
# drop indication: "copy" over a side, "refused" elsewhere) and at the drop.
# First the pair together onto the memo, then the Karvon file onto its edit
# (passing over the memo, which takes no single file) and the CSV onto its
# table; the window's picture afterwards is written to the PNG given
# (default build/drop-check.png).
#   scripts/drop-check.sh [PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
out=${1:-build/drop-check.png}
scripts/setup.sh >/dev/null
scripts/install-packages.sh xvfb xdotool imagemagick x11-utils

scratch=$(mktemp -d)
cp examples/karvon-minta.txt examples/sulyok-minta.csv "$scratch"
xvfb=
program=
cleanup() {
  [[ -z $program ]] || kill "$program" 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
start_xvfb "$scratch"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch

build/bin/oxbelt >/dev/null 2>&1 &
program=$!
window=$(xdotool search --sync --name '^Oxbelt 3\.0$' | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"  # X and Y of the client area

# Drags FILES (one, or two joined by a comma) from the source, over the
# points given in the window's coordinates one after the other, and drops
# them on the last.
drag() {
  local files=$1
  shift
  IFS=, read -r -a list <<<"$files"
  build/bin/oxbelt-drag-source "${list[@]}" >"$scratch/answers" 2>/dev/null &
  local source=$!
  xdotool search --sync --name '^drag source$' >/dev/null
  sleep 0.5
  xdotool mousemove 80 40 mousedown 1
  sleep 0.3
  for point in "$@"; do
    local x=$((X + ${point%,*})) y=$((Y + ${point#*,}))
    for step in 1 2 3 4 5; do
      xdotool mousemove $((x - 5 + step)) "$y"
      sleep 0.1
    done
    sleep 0.5
  done
  xdotool mouseup 1
  wait "$source"
  echo "${files//$scratch\//}: $(uniq "$scratch/answers" | paste -sd ',' | sed 's/,/, /g')"
}

# The pair together, over the Karvon table onto the memo: both load; the
# picture of that is written beside the PNG, as NAME-pair.png.
drag "$scratch/sulyok-minta.csv,$scratch/karvon-minta.txt" 250,400 616,590
sleep 1
import -window "$window" "${out%.png}-pair.png"
# Then one at a time. Over "Karvon megnyitása:", off it onto the memo, back, and dropped there.
drag "$scratch/karvon-minta.txt" 208,43 616,590 208,43
drag "$scratch/sulyok-minta.csv" 860,440  # onto the weight table
sleep 1
import -window "$window" "$out"
echo "$out: $(file -b "$out")"
