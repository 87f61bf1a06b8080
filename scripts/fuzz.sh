#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 60)
# New inputs go to build-fuzz/corpus/; the committed seeds are read only.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh >/dev/null
for package in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || {
    SUDO=(); [[ $(id -u) -ne 0 ]] && SUDO=(sudo)
    "${SUDO[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "$package" </dev/null
  }
done
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
targets=(line_reader karvon csv convert transfer)
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" \
    -print_final_stats=1 "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" 2>&1 |
    grep -E "stat::number_of_executed_units|ERROR|SUMMARY|crash-|Done" || true
done
