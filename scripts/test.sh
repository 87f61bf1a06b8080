#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build (the POSIX platform
# layer), then a second build of all tests under AddressSanitizer and
# UndefinedBehaviorSanitizer on the portable platform layer, halting on the
# first report, so that both layers are tested on every run; last the
# Windows build (the Windows layer) under Wine, with its portable .zip.
# Window tests run offscreen; the fuzz corpora replay.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" </dev/null

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXBELT_BUILD_BENCH=OFF \
  -DOXBELT_PLATFORM=portable \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" </dev/null

# The tests that start threads once more under ThreadSanitizer, halting on the
# first report: the core's toolkit and merge tests, and the batch command run
# as a process by the robustness tests and the golden cases.
tsan="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXBELT_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan -j"$(nproc)" --target test_toolkit test_merge test_robustness test_cases \
  oxbelt-batch
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" \
  -R '^(test_toolkit|test_merge|test_robustness|test_cases)$' </dev/null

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
