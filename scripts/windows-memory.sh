#!/usr/bin/env bash
# The batch's peak memory on Windows' terms under Wine: the peak working set
# and the peak of committed bytes (GetProcessMemoryInfo, by
# oxbelt-peak-memory.exe), beside the Linux build's peak resident size, on
# the same generated pair (bench-data, made by build/bin/oxbelt-bench-core).
# A benchmark, run by hand after scripts/setup.sh and scripts/windows.sh:
#   scripts/windows-memory.sh [RECORDS] [DATA-FOLDER]   # default 1000000, bench-data
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-1000000}
data=$(realpath -m "${2:-bench-data}")
mkdir -p "$data"
build/bin/oxbelt-bench-core --shape plain "$records" "$data" >/dev/null
karvon=$data/plain-$records-karvon.txt
csv=$data/plain-$records-weights.csv
column=$(sed -n 's/^column //p' "$data/plain-$records.facts")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/Osszefuzott" "$out/log"
windows() { echo "Z:${1//\//\\}"; }
echo "inputs $(( ($(stat -c %s "$karvon") + $(stat -c %s "$csv")) / 1048576 )) MiB, $records records"
for run in 1 2 3; do
  echo "run $run"
  /usr/bin/time -f "  Linux batch: peak resident %M KiB" build/bin/oxbelt-batch "$karvon" "$csv" \
    --column "$column" --out "$out" --name linux.txt -q 2> >(grep -v replaced >&2)
  printf '  Windows batch under Wine: '
  build-windows/wine-run.sh build-windows/bin/oxbelt-peak-memory.exe build-windows/bin/oxbelt-batch.exe \
    "$(windows "$karvon")" "$(windows "$csv")" --column "$column" --out "$(windows "$out")" \
    --name windows.txt -q 2>&1 | grep -v replaced
done
printf 'Wine and the programs alone (--help): '
build-windows/wine-run.sh build-windows/bin/oxbelt-peak-memory.exe build-windows/bin/oxbelt-batch.exe \
  --help 2>&1 >/dev/null
cmp "$out/Osszefuzott/linux.txt" "$out/Osszefuzott/windows.txt" && echo "both merged files equal"
