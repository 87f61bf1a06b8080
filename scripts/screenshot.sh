#!/usr/bin/env bash
# Takes the README's screenshot of the real window: starts build/bin/oxbelt on
# a virtual X display, loads the example pair through the window's own
# buttons and file dialogs, checks the counts, chooses "2. oszlop", transfers,
# and writes the window's picture to docs/screenshot.png (or to the path
# given).
#   scripts/screenshot.sh [PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
out=${1:-docs/screenshot.png}
scripts/setup.sh >/dev/null
scripts/install-packages.sh xvfb xdotool imagemagick x11-utils fonts-dejavu-core

scratch=$(mktemp -d)
# The pair is loaded from a folder of a plain name, as the picture shows it.
pair=/tmp/meresek
mkdir "$pair" 2>/dev/null || pair=$(mktemp -d /tmp/meresek-XXXXXX)
cp examples/karvon-minta.txt examples/sulyok-minta.csv "$pair"
xvfb=
program=
# Each step runs whatever the one before it did: under set -e a failed test
# or kill would end the trap early and leave Xvfb running.
cleanup() {
  [[ -z $program ]] || kill "$program" 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch" "$pair"
}
trap cleanup EXIT
start_xvfb "$scratch"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch

build/bin/oxbelt >/dev/null 2>&1 &
program=$!
window=$(xdotool search --sync --name '^Oxbelt 3\.0$' | head -n 1)
sleep 1

# A click at a point of the window, in its own coordinates.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.5
}
# Opens a button's file dialog and chooses the file by typing its path.
choose() {
  click "$1" "$2"
  sleep 1
  xdotool type --delay 20 "$3"
  xdotool key Return
  sleep 1
}

choose 461 31 "$pair/karvon-minta.txt"  # Button1, "Betölt" beside "Karvon megnyitása:"
choose 461 96 "$pair/sulyok-minta.csv"  # Button2, "Betölt" beside "CSV súlyadatok megnyitása:"
click 612 196                            # Button5, "Ellenőrzés"
click 860 42                             # "2. oszlop" in RadioGroup2
click 612 432                            # Button3, "< Áttölt <"
sleep 1
import -window "$window" "$out"
echo "$out: $(file -b "$out")"
