#!/usr/bin/env bash
# Checks the C++ sources: every file of the tree formatted as the committed
# .clang-format says (clang-format --dry-run --Werror), and the programs'
# sources (the core: platform, toolkit, records, weights, merge, batch; the
# window: widgets, controls, app) clean under the committed .clang-tidy,
# compiled as the compile_commands.json of build/ (scripts/setup.sh
# configures it) and of build-asan/ say.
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

# The programs' sources as the release build compiles them (the POSIX platform
# layer), and the portable platform layer as the asan build does; the
# Windows layer is left out. Each run counts the warnings it suppressed in
# Qt's and the system's headers.
started=$SECONDS
[[ -f build-asan/compile_commands.json ]] || cmake --preset asan >/dev/null
tidy() {  # BUILD-FOLDER REGEX: clang-tidy on the files of that build matching the regex
  grep -o '"file": "[^"]*"' "$1/compile_commands.json" | cut -d'"' -f4 | grep -E "$2" | sort -u |
    xargs -P"$(nproc)" -n 1 clang-tidy -p "$1" --quiet 2>&1 | { grep -v ' generated\.$' || true; }
}
tidy build "^$PWD/(platform|toolkit|records|weights|merge|batch|widgets|controls|app)/"
tidy build-asan "^$PWD/platform/portable/"
echo "check-code.sh: clang-tidy finds nothing in the sources ($((SECONDS - started)) s)"
