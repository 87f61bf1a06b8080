#!/usr/bin/env bash
# The Windows build, on Debian: installs the cross compiler, Wine and the
# tools, unpacks Qt for Windows into a cache folder if it is not there yet,
# cross-builds the window, the batch and every test into build-windows/, runs
# the tests under Wine (the window tests on the offscreen platform), makes
# the portable .zip and the per-user installer and checks them as a user gets
# them (scripts/windows-zip-test.sh, scripts/windows-installer-test.sh).
#   scripts/windows.sh [--no-test]
# Environment:
#   OXBELT_QT_WINDOWS_ARCHIVE  the Qt archive (default ../shared/qt6-mingw64/qt6-mingw64-6.4.2.tar.xz)
#   OXBELT_QT_WINDOWS          where it is unpacked (default ~/.cache/oxbelt/qt6-mingw64-6.4.2)
# Exit status 3, with a loud message, when the Qt archive cannot be found:
# the test command then warns and goes on with the Linux tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
run_tests=1
[[ ${1:-} == --no-test ]] && run_tests=

PACKAGES=(
  g++-mingw-w64-x86-64-posix wine64
  cmake ninja-build qt6-base-dev-tools qt6-translations-l10n libgtest-dev fonts-liberation
  xz-utils zip unzip nsis
)
scripts/install-packages.sh "${PACKAGES[@]}"

archive=${OXBELT_QT_WINDOWS_ARCHIVE:-$root/../shared/qt6-mingw64/qt6-mingw64-6.4.2.tar.xz}
qt=${OXBELT_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/oxbelt/qt6-mingw64-6.4.2}
if [[ ! -f $qt/lib/cmake/Qt6/qt.toolchain.cmake ]]; then
  if [[ ! -f $archive ]]; then
    {
      echo "################################################################"
      echo "windows.sh: NO QT FOR WINDOWS: the archive $archive"
      echo "does not exist (set OXBELT_QT_WINDOWS_ARCHIVE to where it is)."
      echo "Nothing was built for Windows."
      echo "################################################################"
    } >&2
    exit 3
  fi
  echo "Unpacking $archive into $qt"
  rm -rf "$qt.unpacking"
  mkdir -p "$qt.unpacking"
  tar -xJf "$archive" -C "$qt.unpacking"
  # The archive holds the prefix itself or one folder with it.
  prefix=$qt.unpacking
  [[ -f $prefix/lib/cmake/Qt6/qt.toolchain.cmake ]] || prefix=$(dirname "$(dirname "$(dirname \
    "$(dirname "$(find "$qt.unpacking" -path '*/lib/cmake/Qt6/qt.toolchain.cmake' | head -n 1)")")")")
  rm -rf "$qt"
  mv "$prefix" "$qt"
  rm -rf "$qt.unpacking"
fi
# Qt for Windows comes without translations: Debian's of the same version,
# for the tests (the .zip takes them from Debian too).
mkdir -p "$qt/translations"
[[ -f $qt/translations/qtbase_hu.qm ]] || cp /usr/share/qt6/translations/qtbase_hu.qm "$qt/translations/"
export OXBELT_QT_WINDOWS=$qt

started=$SECONDS
cmake --preset windows-mingw >/dev/null
cmake --build --preset windows-mingw -j"$(nproc)"
echo "windows.sh: built in $((SECONDS - started)) s"

# Wine's prefix for this build, made once before the tests run side by side.
wine=build-windows/wine-run.sh
[[ -f build-windows/wine/system.reg ]] || "$wine" wineboot --init >/dev/null 2>&1
# The wine server started here goes when this script ends.
trap 'WINEPREFIX=$PWD/build-windows/wine /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

if [[ -n $run_tests ]]; then
  started=$SECONDS
  ctest --preset windows-mingw -j"$(nproc)" </dev/null
  echo "windows.sh: tests under Wine in $((SECONDS - started)) s"
fi

rm -rf build-windows/packages
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(echo build-windows/packages/oxbelt-*.zip)
[[ -f $zip ]] || { echo "windows.sh: cpack made no .zip" >&2; exit 1; }
echo "windows.sh: $zip"
# The installer, and for its test an upgrade to a later version of the same files.
scripts/windows-installer.sh | tail -n 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
if [[ -n $run_tests ]]; then
  scripts/windows-zip-test.sh "$zip"
  scripts/windows-installer.sh "$version.1" build-windows/upgrade >/dev/null
  scripts/windows-installer-test.sh "build-windows/packages/oxbelt-$version-setup.exe" \
    "build-windows/upgrade/oxbelt-$version.1-setup.exe" "$version.1"
  # The installed window on a virtual screen: a whole cycle through Wine's
  # file dialogs, its files and the user's registry checked; then its face
  # without the host's Liberation fonts.
  started=$SECONDS
  scripts/windows-screenshot.sh build-windows/windows-screenshot.png
  scripts/windows-font-test.sh build-windows/font-test
  echo "windows.sh: the installed window under Wine in $((SECONDS - started)) s"
fi
