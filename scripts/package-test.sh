#!/usr/bin/env bash
# Builds both packages from build/ and tests them as a user gets them: the
# desktop entry, the AppStream metainfo and the icons are validated, lintian
# checks the Debian package, and each package is unpacked into a scratch
# folder (dpkg-deb -x for the .deb), where its own oxbelt-batch merges the
# example pair into that copy's Osszefuzott and log. The README's loop over
# many pairs runs against the portable copy.
#   scripts/package-test.sh   (after scripts/setup.sh has built build/)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb.sh
root=$PWD
scratch=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb"; rm -rf "$scratch"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

echo "== packages"
rm -rf build/packages
(cd build && cpack >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  fail "cpack failed"
}
tgz=$(echo build/packages/oxbelt-*-Linux.tar.gz)
deb=$(echo build/packages/oxbelt_*.deb)
[[ -f $tgz && -f $deb ]] || fail "cpack made no archive or no .deb"

echo "== unpacked"
mkdir "$scratch/portable" "$scratch/debian"
tar -xzf "$tgz" -C "$scratch/portable"
portable=$(echo "$scratch"/portable/oxbelt-*/bin)
dpkg-deb -x "$deb" "$scratch/debian"
installed=$scratch/debian/opt/oxbelt/bin
for bin in "$portable" "$installed"; do
  for entry in oxbelt oxbelt-batch; do [[ -x $bin/$entry ]] || fail "no $bin/$entry"; done
  for folder in Osszefuzott log; do
    [[ -d $bin/$folder && -z $(ls -A "$bin/$folder") ]] || fail "$bin/$folder is not an empty folder"
  done
done
for notices in "$scratch"/portable/oxbelt-*/THIRD-PARTY-NOTICES.txt \
  "$scratch/debian/usr/share/doc/oxbelt/THIRD-PARTY-NOTICES.txt"; do
  grep -q 'LGPL-3.0' "$notices" || fail "no third-party notices naming Qt's licence: $notices"
done
for entry in oxbelt oxbelt-batch; do
  [[ $(readlink "$scratch/debian/usr/bin/$entry") == "/opt/oxbelt/bin/$entry" ]] ||
    fail "/usr/bin/$entry is no link to /opt/oxbelt/bin/$entry"
done

echo "== desktop entry, metainfo, icons"
share=$scratch/debian/usr/share
desktop-file-validate "$share/applications/oxbelt.desktop"
# "Open with" offers the program for both files of a pair, and hands it the
# files chosen.
entry=$share/applications/oxbelt.desktop
mimetypes=$(sed -n 's/^MimeType=//p' "$entry")
for type in text/csv text/plain; do
  [[ ";$mimetypes" == *";$type;"* ]] || fail "the desktop entry names no MIME type $type: $mimetypes"
done
[[ $(sed -n 's/^Exec=//p' "$entry") == "oxbelt %F" ]] || fail "the desktop entry's Exec takes no files"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/oxbelt.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is not $size by $size"
done
[[ -f $share/icons/hicolor/scalable/apps/oxbelt.svg ]] || fail "no scalable icon"

echo "== what the .deb depends on"
depends=$(dpkg-deb -f "$deb" Depends)
for package in qt6-qpa-plugins fonts-liberation qt6-translations-l10n; do
  [[ ", $depends," == *", $package,"* || ", $depends," == *", $package ("* ]] ||
    fail "the .deb does not depend on $package: $depends"
done
grep -q "fonts-liberation qt6-translations-l10n" README.md ||
  fail "the README's line for the portable folder does not name fonts-liberation and qt6-translations-l10n"

echo "== lintian"
lintian --allow-root --fail-on error "$deb"

echo "== each copy saves into its own folders"
mkdir "$scratch/reference"
mkdir "$scratch/reference/Osszefuzott" "$scratch/reference/log"
build/bin/oxbelt-batch examples/karvon-minta.txt examples/sulyok-minta.csv --column 2 \
  --out "$scratch/reference" >/dev/null
# The .deb's /usr/bin links point at /opt; a link of the same kind into the
# unpacked copy stands in for them.
mkdir "$scratch/links"
ln -s "$installed/oxbelt-batch" "$scratch/links/oxbelt-batch"
for batch in "$portable/oxbelt-batch" "$installed/oxbelt-batch" "$scratch/links/oxbelt-batch"; do
  bin=$(dirname "$(readlink -f "$batch")")
  (cd "$scratch" && "$batch" "$root/examples/karvon-minta.txt" "$root/examples/sulyok-minta.csv" \
    --column 2 >/dev/null)
  for file in Osszefuzott/2026.12.15.txt log/2026.12.15.txt.log; do
    cmp "$bin/$file" "$scratch/reference/$file" || fail "$batch: $bin/$file differs or is missing"
  done
  rm "$bin/Osszefuzott/2026.12.15.txt" "$bin/log/2026.12.15.txt.log"
done
echo "== each copy's window starts, of the class its desktop entry names"
start_xvfb "$scratch"
display=$DISPLAY
class=$(sed -n 's/^StartupWMClass=//p' "$share/applications/oxbelt.desktop")
for bin in "$portable" "$installed"; do
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin/oxbelt" </dev/null >/dev/null 2>&1 &
  window=$!
  shown=
  for _ in $(seq 100); do
    shown=$(DISPLAY=$display xwininfo -root -tree | grep '"Oxbelt 3.0": (' || true)
    [[ -n $shown ]] && break
    sleep 0.1
  done
  kill "$window"
  wait "$window" || true
  [[ -n $shown ]] || fail "$bin/oxbelt showed no window"
  [[ $shown == *"\"$class\")"* ]] || fail "the window's class is not $class: $shown"
done

echo "== the README's loop over many pairs"
pairs=$scratch/pairs
mkdir "$pairs"
for n in 1 2 3; do
  cp examples/karvon-minta.txt "$pairs/karvon-$n.txt"
  cp examples/sulyok-minta.csv "$pairs/karvon-$n.csv"
done
sed -n '/<!-- batch-loop -->/,/<!-- \/batch-loop -->/p' README.md | grep -v '^<!--\|^```' \
  >"$scratch/loop.sh"
[[ -s $scratch/loop.sh ]] || fail "README.md has no batch loop between its markers"
(cd "$pairs" && PATH=$portable:$PATH bash -euo pipefail "$scratch/loop.sh" >/dev/null)
for n in 1 2 3; do
  cmp "$portable/Osszefuzott/karvon-$n.txt" "$scratch/reference/Osszefuzott/2026.12.15.txt" ||
    fail "the loop kept no merged file of its own for pair $n"
  [[ -f $portable/log/karvon-$n.txt.log ]] || fail "the loop kept no log of its own for pair $n"
done
echo "package test: both packages install, validate and save into their own folders"
