#!/usr/bin/env bash
# Makes the per-user Windows installer with Debian's makensis from the
# portable folder as cmake --install lays it out (after the Windows build):
#   scripts/windows-installer.sh [VERSION [FOLDER]]  -> FOLDER/oxbelt-VERSION-setup.exe
# VERSION defaults to the project's (another one makes an upgrade to test),
# FOLDER to build-windows/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build-windows
version=${1:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
staged=$build/installer/files
lists=$build/installer/lists
rm -rf "$build/installer"
mkdir -p "$lists"
cmake --install "$build" --component portable --prefix "$staged" >/dev/null

# The File lines folder by folder, the Delete lines deepest first: the
# uninstaller removes what this version installed and nothing else.
{
  (cd "$staged" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    folder=$(dirname "$file")
    [[ $folder == . ]] && folder= || folder=\\${folder//\//\\}
    echo "  SetOutPath \"\$INSTDIR$folder\""
    echo "  File \"$staged/$file\""
  done
} >"$lists/install.nsh"
{
  (cd "$staged" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  (cd "$staged" && find . -mindepth 1 -type d ! -name Osszefuzott ! -name log | sed 's|^\./||' |
    sort -r) | while read -r folder; do
    echo "  RMDir \"\$INSTDIR\\${folder//\//\\}\""
  done
} >"$lists/uninstall.nsh"

size=$(du -sk "$staged" | cut -f1)
# Windows' version resource takes four numbers.
fileversion=$version
while [[ $(tr -cd . <<<"$fileversion" | wc -c) -lt 3 ]]; do fileversion+=.0; done
folder=$(realpath -m "${2:-$build/packages}")
mkdir -p "$folder"
out=$folder/oxbelt-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILEVERSION="$fileversion" -DLISTS="$lists" \
  -DICON="$PWD/packaging/icons/oxbelt.ico" -DSIZE_KB="$size" -DOUTFILE="$out" \
  packaging/windows/oxbelt.nsi
echo "windows-installer.sh: $out"
