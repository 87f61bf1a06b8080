#!/usr/bin/env bash
# Installs, builds and runs every test: the sources' format and clang-tidy on
# the core (scripts/check-code.sh), the normal build (the POSIX platform
# layer), then a second build of all tests under AddressSanitizer and
# UndefinedBehaviorSanitizer on the portable platform layer, halting on the
# first report, so that both layers are tested on every run; last the
# Windows build (the Windows layer) under Wine, with its portable .zip.
# Window tests run offscreen; the fuzz corpora replay. Each build is a preset
# of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-code.sh
ctest --preset release -j"$(nproc)" </dev/null

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)" </dev/null

# The tests that start threads once more under ThreadSanitizer (the preset
# names them).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$(nproc)"
ctest --preset tsan -j"$(nproc)" </dev/null

# The packages, built, validated, unpacked and used as a user gets them.
scripts/package-test.sh

# The Windows build: cross-built, its tests run under Wine, its .zip unpacked
# and used. Without the Qt for Windows archive it is left out with a warning
# (status 3 from windows.sh), so that the Linux tests above still decide;
# any other failure fails the test command.
status=0
scripts/windows.sh || status=$?
if ((status == 3)); then
  echo "test.sh: WARNING: the Windows build was left out: no Qt for Windows archive" >&2
elif ((status != 0)); then
  exit "$status"
fi
