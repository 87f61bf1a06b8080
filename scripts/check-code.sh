#!/usr/bin/env bash
# Checks the C++ sources: every file of the tree formatted as the committed
# .clang-format says (clang-format --dry-run --Werror), and the core
# (platform, toolkit, records, weights, merge, batch) clean under the
# committed .clang-tidy, compiled as build/compile_commands.json says (the
# preset release writes it; scripts/setup.sh builds it).
#   scripts/check-code.sh
# To fix the format: the same files through clang-format -i.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh clang-format clang-tidy
[[ -f build/compile_commands.json ]] || cmake --preset release >/dev/null

started=$SECONDS
find . -path './build*' -prune -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
echo "check-code.sh: the format holds ($((SECONDS - started)) s)"

# The core's sources this build compiles: the POSIX platform layer (its
# portable and Windows forms are left out).
started=$SECONDS
core="^$PWD/(platform|toolkit|records|weights|merge|batch)/"
# Each run counts the warnings it suppressed in Qt's and the system's headers.
grep -o '"file": "[^"]*"' build/compile_commands.json | cut -d'"' -f4 | grep -E "$core" | sort -u |
  xargs -P"$(nproc)" -n 1 clang-tidy -p build --quiet 2>&1 | { grep -v ' generated\.$' || true; }
echo "check-code.sh: clang-tidy finds nothing in the core ($((SECONDS - started)) s)"
