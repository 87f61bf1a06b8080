#!/usr/bin/env bash
# The portable Windows .zip as a user gets it: unpacked into a scratch
# folder, checked for the programs at its top with Qt, the runtime, the
# Hungarian texts, the window's face, the README, licence and notices, the
# two empty output folders, and every program and DLL stripped of its debug
# sections (kept in build-windows/debug); then its own oxbelt-batch.exe, under Wine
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
bin=$(echo "$scratch"/unpacked/*)
[[ -f $bin/oxbelt.exe ]] || fail "no oxbelt.exe at the top of the zip's folder"
[[ ! -e $bin/bin ]] || fail "a bin folder in $zip"
for file in oxbelt.exe oxbelt-batch.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll qt.conf \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll plugins/platforms/qwindows.dll \
  plugins/styles/qwindowsvistastyle.dll plugins/imageformats/qico.dll translations/qtbase_hu.qm \
  fonts/LiberationSans-Regular.ttf fonts/LiberationSans-Bold.ttf README.txt LICENSE.txt \
  THIRD-PARTY-NOTICES.txt licenses/LGPL-3.0.txt licenses/GPL-3.0.txt \
  licenses/GCC-runtime-copyright.txt licenses/mingw-w64-winpthreads-copyright.txt \
  licenses/Liberation-fonts-copyright.txt; do
  [[ -f $bin/$file ]] || fail "no $file in the zip's folder"
done
for folder in Osszefuzott log; do
  [[ -d $bin/$folder && -z $(ls -A "$bin/$folder") ]] || fail "$folder is not an empty folder"
done
grep -q 'LGPL-3.0' "$bin/THIRD-PARTY-NOTICES.txt" && grep -q 'GCC Runtime Library Exception' \
  "$bin/THIRD-PARTY-NOTICES.txt" && grep -q 'winpthreads' "$bin/THIRD-PARTY-NOTICES.txt" ||
  fail "the notices lack Qt's, the runtime's or winpthreads' licence"
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$bin/licenses/GCC-runtime-copyright.txt" ||
  fail "no text of the runtime's exception"
while IFS= read -r -d '' binary; do
  ! x86_64-w64-mingw32-objdump -h "$binary" | grep -q ' \.debug_' ||
    fail "${binary#"$bin"/} keeps its debug sections"
  name=$(basename "$binary")
  [[ -s build-windows/debug/$name.debug ]] || fail "no debug file of $name kept in the build"
done < <(find "$bin" \( -name '*.exe' -o -name '*.dll' \) -print0)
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
