#!/usr/bin/env bash
# Uses the Windows installer's program as an operator would, under Wine on
# a virtual X display (Qt's windows platform), in a fresh prefix: installs
# it silently, starts the installed oxbelt.exe, loads the example pair
# through the window's buttons and Wine's file dialogs, checks the counts,
# chooses "2. oszlop", transfers, saves, and takes a picture of the screen
# with the save's message box (docs/windows-screenshot.png, or the path
# given). It then closes the box and the window and checks that both files
# were saved beside the program, as the Linux build saves them, and that the
# user's registry is as it was before the window started.
#   scripts/windows-screenshot.sh [PNG]   (after scripts/windows.sh)
# With OXBELT_WINDOW_KARVON and OXBELT_WINDOW_CSV another pair is loaded
# (its weights in the second column; the files' bytes are then not
# compared), OXBELT_WINDOW_WAIT seconds are waited after each long step, and
# the window is started under oxbelt-peak-memory.exe, whose report of its
# peak working set and committed bytes ends the output (docs/benchmarks.md).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
root=$PWD
out=$(realpath -m "${1:-docs/windows-screenshot.png}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
setup=$root/build-windows/packages/oxbelt-$version-setup.exe
[[ -f $setup ]] || { echo "no $setup: run scripts/windows.sh first" >&2; exit 1; }
scripts/install-packages.sh xvfb xdotool imagemagick x11-utils wine64

scratch=$(mktemp -d)
# The pair is loaded from a folder of a plain name, as the picture shows it.
# (A folder of its own when another run has that name.)
pair=/tmp/meresek
mkdir "$pair" 2>/dev/null || pair=$(mktemp -d /tmp/meresek-XXXXXX)
cp examples/karvon-minta.txt examples/sulyok-minta.csv "$pair"
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
xvfb=
program=
cleanup() {
  [[ -z $program ]] || kill "$program" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb"
  rm -rf "$scratch" "$pair"
}
trap cleanup EXIT
start_xvfb "$scratch"
wine=/usr/lib/wine/wine64
"$wine" wineboot --init >/dev/null 2>&1

"$wine" "$setup" /S
/usr/lib/wine/wineserver -w
bin=$("$wine" winepath -u "$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\Programs\Oxbelt" 2>/dev/null)
[[ -f $bin/oxbelt.exe ]] || { echo "nothing installed" >&2; exit 1; }
# The user's registry, one line per key and value, without Wine's
# bookkeeping (times, its fonts' and its window manager's caches) and the
# empty key Explorer\Advanced, which Wine's own file dialog makes when it
# reads the shell's options there (every Windows profile has it).
registry() {
  "$wine" reg export 'HKEY_CURRENT_USER' "$scratch/hkcu.reg" /y >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$scratch/hkcu.reg" | tr -d '\r' |
    grep -v -E '^(#time=|$)' | grep -v -i -E 'Software\\\\Wine\\\\(Fonts|X11 Driver|Explorer)' |
    grep -v -x -F '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced]' |
    sort
}
registry >"$scratch/registry-before.txt"
karvon=${OXBELT_WINDOW_KARVON:-$pair/karvon-minta.txt}
csv=${OXBELT_WINDOW_CSV:-$pair/sulyok-minta.csv}
wait_long=${OXBELT_WINDOW_WAIT:-0}
measured=
[[ -n ${OXBELT_WINDOW_KARVON:-} ]] && measured=1
if [[ -n $measured ]]; then
  cp build-windows/bin/oxbelt-peak-memory.exe "$bin/"
  (cd "$scratch" && WINEPATH='' "$wine" "$bin/oxbelt-peak-memory.exe" "$bin/oxbelt.exe" \
    >/dev/null 2>"$scratch/peak.txt") &
else
  (cd "$scratch" && WINEPATH='' "$wine" "$bin/oxbelt.exe" >/dev/null 2>&1) &
fi
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Oxbelt 3\.0$' | head -n 1)
sleep 2

# A click at a point of the window, in its own coordinates.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.7
}
# The newest visible window beside the main one (a dialog), once it is there:
# up to 30 s, as Wine on a busy machine has taken more than 10.
dialog() {
  for _ in $(seq 150); do
    local found
    found=$(xdotool search --onlyvisible --class '.' 2>/dev/null | grep -vx "$window" | tail -n 1)
    [[ -n $found ]] && { echo "$found"; return; }
    sleep 0.2
  done
  echo "no dialog came up" >&2
  exit 1
}
# Opens a button's file dialog and chooses the file by typing its path into
# the dialog's file-name field.
choose() {
  click "$1" "$2"
  local open
  open=$(dialog)
  sleep 1
  xdotool mousemove --window "$open" 377 409 click 1
  sleep 0.3
  xdotool type --delay 20 "Z:${3//\//\\}"
  xdotool key Return
  sleep 2
}

choose 461 31 "$karvon"  # Button1, "Betölt" beside "Karvon megnyitása:"
sleep "$wait_long"
choose 461 96 "$csv"     # Button2, "Betölt" beside "CSV súlyadatok megnyitása:"
sleep "$wait_long"
click 612 196            # Button5, "Ellenőrzés"
click 860 42             # "2. oszlop" in RadioGroup2
click 612 432            # Button3, "< Áttölt <"
sleep 1
sleep "$wait_long"
click 220 723            # Button4, "Mentés"
sleep "$wait_long"
box=$(dialog)
sleep 1
# The screen cut to the main window, with the box over it.
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "$out: $(file -b "$out")"
xdotool key --window "$box" Return
sleep 1
# Closed as Windows closes a program's window (WM_CLOSE).
"$wine" taskkill /im oxbelt.exe >/dev/null 2>&1
wait "$program" || true
program=
/usr/lib/wine/wineserver -w
registry >"$scratch/registry-after.txt"
diff "$scratch/registry-before.txt" "$scratch/registry-after.txt" || {
  echo "the window's cycle changed the user's registry" >&2
  exit 1
}
echo "the user's registry as before the window's cycle"

if [[ -n $measured ]]; then
  echo "the window, on $(basename "$karvon") and $(basename "$csv"): $(cat "$scratch/peak.txt")"
  exit 0
fi
mkdir -p "$scratch/reference/Osszefuzott" "$scratch/reference/log"
if [[ -x build/bin/oxbelt-batch ]]; then
  build/bin/oxbelt-batch "$pair/karvon-minta.txt" "$pair/sulyok-minta.csv" --column 2 \
    --out "$scratch/reference" >/dev/null
  for file in Osszefuzott/2026.12.15.txt log/2026.12.15.txt.log; do
    cmp "$bin/$file" "$scratch/reference/$file" || { echo "$file differs or is missing" >&2; exit 1; }
  done
  echo "both files saved by the window under Wine, as the Linux build saves them"
fi
