#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12), then configures and
# builds into build/ (the preset release). Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ make cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n
  qt6-base-private-dev
  libgtest-dev
  fonts-liberation
  dpkg-dev lintian desktop-file-utils appstream file xvfb x11-utils
)

scripts/install-packages.sh "${PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
