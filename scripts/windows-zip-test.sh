#!/usr/bin/env bash
# The portable Windows .zip as a user gets it: unpacked into a scratch
# folder, checked for the programs, Qt, the runtime, the Hungarian texts and
# the two empty output folders, then its own oxbelt-batch.exe, under Wine
# and with nothing on its PATH but what the folder holds, merges the example
# pair into that folder; both saved files must equal, byte for byte, what
# the Linux build (build/bin/oxbelt-batch) saves from the same pair.
#   scripts/windows-zip-test.sh ZIP   (after scripts/setup.sh and scripts/windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
zip=$(realpath "$1")
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() {
  echo "windows zip test: $*" >&2
  exit 1
}
[[ -x build/bin/oxbelt-batch ]] || fail "no Linux build in build/ to compare with (scripts/setup.sh)"

unzip -q "$zip" -d "$scratch/unpacked"
bin=$(echo "$scratch"/unpacked/*/bin)
[[ -d $bin ]] || fail "no bin folder in $zip"
for file in oxbelt.exe oxbelt-batch.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll qt.conf \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll plugins/platforms/qwindows.dll \
  plugins/styles/qwindowsvistastyle.dll translations/qtbase_hu.qm; do
  [[ -f $bin/$file ]] || fail "no $file in the zip's bin"
done
for folder in Osszefuzott log; do
  [[ -d $bin/$folder && -z $(ls -A "$bin/$folder") ]] || fail "$folder is not an empty folder"
done
for program in oxbelt oxbelt-batch; do
  file "$bin/$program.exe" | grep -q 'PE32+ executable' || fail "$program.exe is no 64-bit program"
  # The version resource, in UTF-16 among the program's bytes.
  LC_ALL=C grep -qaP 'F\x00i\x00l\x00e\x00V\x00e\x00r\x00s\x00i\x00o\x00n' "$bin/$program.exe" ||
    fail "$program.exe has no version resource"
done

mkdir -p "$scratch/reference/Osszefuzott" "$scratch/reference/log"
build/bin/oxbelt-batch examples/karvon-minta.txt examples/sulyok-minta.csv --column 2 \
  --out "$scratch/reference" >/dev/null
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
# Started from another folder, as a shortcut would: the files go beside the program.
(cd "$scratch" && WINEPATH= /usr/lib/wine/wine64 "$bin/oxbelt-batch.exe" \
  "Z:$root/examples/karvon-minta.txt" "Z:$root/examples/sulyok-minta.csv" --column 2 \
  >"$scratch/out.txt" 2>"$scratch/err.txt") || {
  cat "$scratch/err.txt" >&2
  fail "oxbelt-batch.exe failed"
}
for file in Osszefuzott/2026.12.15.txt log/2026.12.15.txt.log; do
  cmp "$bin/$file" "$scratch/reference/$file" || fail "$file differs from the Linux build's or is missing"
done
echo "windows zip test: $(basename "$zip"): both files as the Linux build's"
