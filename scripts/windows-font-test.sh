#!/usr/bin/env bash
# The window's face on a Windows without Liberation Sans, under Wine on a
# virtual X display, each run in a fresh prefix with the installer's program:
#   1. Wine sees the host's Liberation fonts;
#   2. they are hidden from it (a fontconfig file without their folder: Wine
#      reads the folders fontconfig names and scans them itself), so the
#      program loads the copy in its fonts folder;
#   3. hidden, and the program's copy removed too: the program's fallback;
#   4. as 3, with no face but DejaVu Math TeX Gyre, whose glyph boxes are far
#      taller than its letters (Wine's stand-in for Windows' dialog face once
#      made every edit draw its text above its frame).
# The window with "10" in the test-rows edit and a name typed into the save
# edit must be pixel-identical in 1 and 2; in 3 and 4 both edits must show
# their text.
#   scripts/windows-font-test.sh [FOLDER]  (after scripts/windows.sh; the
#   pictures go to FOLDER, default build-windows/font-test)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
out=$(realpath -m "${1:-build-windows/font-test}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
setup=$PWD/build-windows/packages/oxbelt-$version-setup.exe
[[ -f $setup ]] || { echo "no $setup: run scripts/windows.sh first" >&2; exit 1; }
# DejaVu: a text face besides Liberation, as Windows has its own.
scripts/install-packages.sh xvfb xdotool imagemagick x11-utils wine64 fonts-dejavu-core \
  fonts-dejavu-extra
mkdir -p "$out"
scratch=$(mktemp -d)
wine=/usr/lib/wine/wine64
xvfb=
cleanup() {
  for prefix in "$scratch"/wine-*; do
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  [[ -z $xvfb ]] || kill "$xvfb"
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "windows font test: $*" >&2
  exit 1
}
start_xvfb "$scratch"
export WINEDEBUG=-all

# Every font folder but Liberation's, for fontconfig and so for Wine.
{
  echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
  find /usr/share/fonts -mindepth 2 -maxdepth 2 -type d ! -name 'liberation*' | sed 's|.*|<dir>&</dir>|'
  echo "<cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>"
} >"$scratch/fonts.conf"

# A face of mathematical symbols alone.
mkdir -p "$scratch/maths"
cp /usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf "$scratch/maths/"
{
  echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
  echo "<dir>$scratch/maths</dir><cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>"
} >"$scratch/maths.conf"

# run NAME hidden(0|1|maths) own-copy(0|1): the window's picture as NAME.png
run() {
  local name=$1
  export WINEPREFIX=$scratch/wine-$name
  case $2 in
    1) export FONTCONFIG_FILE=$scratch/fonts.conf ;;
    maths) export FONTCONFIG_FILE=$scratch/maths.conf ;;
    *) unset FONTCONFIG_FILE ;;
  esac
  "$wine" wineboot --init >/dev/null 2>&1
  "$wine" "$setup" /S
  /usr/lib/wine/wineserver -w
  local installed
  installed=$("$wine" winepath -u "$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\\Programs\\Oxbelt" 2>/dev/null)
  [[ -f $installed/fonts/LiberationSans-Regular.ttf ]] || fail "no face installed"
  [[ $3 == 1 ]] || rm -r "$installed/fonts"
  WINEPATH='' "$wine" "$installed/oxbelt.exe" >/dev/null 2>&1 &
  disown  # ended by wineserver -k below, without a note of it
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Oxbelt 3\.0$' | head -n 1)
  [[ -n $window ]] || fail "$name: no window"
  sleep 2
  xdotool mousemove --window "$window" 80 731 click 1  # LabeledEdit4, the save name
  sleep 0.3
  xdotool type --delay 30 "meres.txt"
  xdotool mousemove --window "$window" 700 600  # the pointer off the controls
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$name.png"
  /usr/lib/wine/wineserver -k
}
run seen 0 1
run hidden 1 1
run fallback 1 0
run maths maths 0

difference=$(compare -metric AE "$out/seen.png" "$out/hidden.png" "$out/difference.png" 2>&1 || true)
[[ $difference == 0 ]] || fail "$difference pixels differ between the window that sees the host's Liberation and the one loading its own (see $out)"
echo "windows font test: the window with its own Liberation Sans is the one with the host's, pixel for pixel"
# The dark pixels inside an edit of a picture (NAME x y width height in the
# window): its text.
ink() {
  convert "$out/$1.png" -crop "$4x$5+$2+$3" +repage -colorspace Gray -threshold 50% \
    -negate -format '%[fx:round(mean*w*h)]' info:
}
for picture in fallback maths; do
  for edit in "LabeledEdit3 10 146 160 19" "LabeledEdit4 10 722 136 19"; do
    read -r control x y width height <<<"$edit"
    pixels=$(ink "$picture" "$x" "$y" "$width" "$height")
    ((pixels >= 8)) ||
      fail "$control shows no text with the $picture face ($pixels dark pixels; see $out/$picture.png)"
  done
done
echo "windows font test: without any Liberation Sans, and with a face of symbols alone, both edits show their text"
