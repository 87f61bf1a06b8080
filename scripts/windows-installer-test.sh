#!/usr/bin/env bash
# The Windows installer as a user meets it, silently under Wine in a fresh
# prefix: installs (checks the folder, the Start-menu entries, the entry in
# Apps & features and the "Open with" entries of .csv and .txt), saves a
# pair through the installed oxbelt-batch.exe, upgrades in place to another
# version, saves a second pair, uninstalls, and checks that both pairs are
# still there, as the Linux build saves them, and that the program, its
# entries and the user's registry keys of it are gone.
#   scripts/windows-installer-test.sh SETUP.exe UPGRADE-SETUP.exe UPGRADE-VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
setup=$(realpath "$1")
upgrade=$(realpath "$2")
upgrade_version=$3
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
wine=/usr/lib/wine/wine64
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() {
  echo "windows installer test: $*" >&2
  exit 1
}
[[ -x build/bin/oxbelt-batch ]] || fail "no Linux build in build/ to compare with (scripts/setup.sh)"
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# The user's registry, one line per key and value, Wine's own bookkeeping
# (times, the window manager's and the fonts' caches) left out.
registry() {
  "$wine" reg export 'HKEY_CURRENT_USER' "$scratch/hkcu.reg" /y >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$scratch/hkcu.reg" | tr -d '\r' |
    grep -v -E '^(#time=|$)' | grep -v -i -E 'Software\\\\Wine\\\\(Fonts|X11 Driver|Explorer)' |
    sort
}
key() { "$wine" reg query "$1" >/dev/null 2>&1; }
# A value's data; without a name, the key's default value ("" when not set).
value() {
  if [[ -n ${2:-} ]]; then
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"
  else
    "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' |
      sed -n 's/^ *(Default) *REG_[A-Z]* *//p' | sed 's/^(value not set)$//'
  fi
}

registry >"$scratch/before.txt"
"$wine" "$setup" /S
/usr/lib/wine/wineserver -w
local_appdata=$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
programs=$("$wine" cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')'\Microsoft\Windows\Start Menu\Programs\Oxbelt'
installed=$("$wine" winepath -u "$local_appdata\\Programs\\Oxbelt" 2>/dev/null)
menu=$("$wine" winepath -u "$programs" 2>/dev/null)
[[ -d $installed ]] || fail "nothing installed in $local_appdata\\Programs\\Oxbelt"
for file in oxbelt.exe oxbelt-batch.exe Qt6Core.dll qt.conf plugins/platforms/qwindows.dll \
  fonts/LiberationSans-Regular.ttf README.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
  [[ -f $installed/$file ]] || fail "no $file installed"
done
for folder in Osszefuzott log; do
  [[ -d $installed/$folder && -z $(ls -A "$installed/$folder") ]] || fail "$folder is not an empty folder"
done
for link in "Oxbelt.lnk" "Oxbelt eredmények.lnk"; do
  [[ -f $menu/$link ]] || fail "no Start-menu entry $link"
done
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Oxbelt'
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
[[ $(value "$uninstall" DisplayVersion) == "$version" ]] || fail "Apps & features has no version $version"
[[ $(value "$uninstall" Publisher) == "The Oxbelt developers" ]] || fail "Apps & features has no publisher"
[[ $(value "$uninstall" UninstallString) == *'\uninstall.exe"' ]] || fail "Apps & features has no uninstaller"
for extension in .csv .txt; do
  key "HKCU\\Software\\Classes\\$extension\\OpenWithProgids" ||
    fail "$extension has no Open with entry"
  [[ -z $(value "HKCU\\Software\\Classes\\$extension") ]] ||
    fail "$extension got a default program"
done
[[ $(value 'HKCU\Software\Classes\Applications\oxbelt.exe\shell\open\command') == \
  *'oxbelt.exe" "%1"' ]] || fail "no Open with command"
echo "windows installer test: installed, with its Start-menu entries, Apps & features and Open with"

# A save through the installed batch, started from another folder, into the
# folders beside it; NAME: the save name.
save() {
  (cd "$scratch" && WINEPATH= "$wine" "$installed/oxbelt-batch.exe" \
    "Z:$root/examples/karvon-minta.txt" "Z:$root/examples/sulyok-minta.csv" --column 2 \
    --name "$1" -q >"$scratch/out.txt" 2>"$scratch/err.txt") || {
    cat "$scratch/err.txt" >&2
    fail "the installed oxbelt-batch.exe failed"
  }
}
mkdir -p "$scratch/reference/Osszefuzott" "$scratch/reference/log"
for name in elso.txt masodik.txt; do
  build/bin/oxbelt-batch examples/karvon-minta.txt examples/sulyok-minta.csv --column 2 \
    --out "$scratch/reference" --name "$name" -q
done
same() {
  for name in "$@"; do
    for file in "Osszefuzott/$name" "log/$name.log"; do
      cmp "$installed/$file" "$scratch/reference/$file" || fail "$file differs or is missing"
    done
  done
}
save elso.txt
same elso.txt

"$wine" "$upgrade" /S
/usr/lib/wine/wineserver -w
[[ $(value "$uninstall" DisplayVersion) == "$upgrade_version" ]] || fail "not upgraded to $upgrade_version"
[[ -f $installed/oxbelt.exe ]] || fail "no program after the upgrade"
same elso.txt
save masodik.txt
same elso.txt masodik.txt
echo "windows installer test: upgraded in place to $upgrade_version, the first pair kept"

"$wine" "$installed/uninstall.exe" /S
/usr/lib/wine/wineserver -w
same elso.txt masodik.txt
left=$(cd "$installed" && find . -type f | sort | tr '\n' ' ')
[[ $left == "./Osszefuzott/elso.txt ./Osszefuzott/masodik.txt ./log/elso.txt.log ./log/masodik.txt.log " ]] ||
  fail "the uninstaller left more than the pairs: $left"
[[ ! -e $menu ]] || fail "the Start-menu entries stay"
registry >"$scratch/after.txt"
if ! diff "$scratch/before.txt" "$scratch/after.txt" >"$scratch/registry.diff"; then
  cat "$scratch/registry.diff" >&2
  fail "the user's registry is not as before the installation"
fi
echo "windows installer test: uninstalled: both pairs kept, the program, its entries and its keys gone"
