#!/usr/bin/env bash
# Kills the batch's save at every call of the kinds below that it makes, then
# the next save at every such call (of its recovery and its own save), then
# saves a third time, and checks after each pair of kills that the pair
# first saved is whole, old or new, with nothing beside the saved pairs and
# the lock file. Needs strace; prints each case that breaks this and a
# count.
#   scripts/kill-sweep.sh [BATCH]      (default build/bin/oxbelt-batch)
set -uo pipefail
cd "$(dirname "$0")/.."
batch=$(realpath "${1:-build/bin/oxbelt-batch}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
karvon=$PWD/examples/karvon-minta.txt
sed 's/^9;125/99;126/' examples/sulyok-minta.csv >"$work/b.csv"
sed 's/^6;12;/66;14;/' examples/sulyok-minta.csv >"$work/c.csv"
out=$work/D
save() {  # CSV NAME [STRACE-INJECTION]
  if [[ -n ${3:-} ]]; then
    strace -f -o /dev/null -e "inject=$3" "$batch" "$karvon" "$1" --column 2 --name "$2" --out "$out" -q
  else
    "$batch" "$karvon" "$1" --column 2 --name "$2" --out "$out" -q
  fi
} >/dev/null 2>&1
fresh() {
  rm -rf "$out" && mkdir -p "$out/Osszefuzott" "$out/log"
  save examples/sulyok-minta.csv P
}
# The two pairs P can be: the one saved first (a) and the one saved over it (b).
fresh && cp "$out/Osszefuzott/P" "$work/P.a" && cp "$out/log/P.log" "$work/P.log.a"
save "$work/b.csv" P && cp "$out/Osszefuzott/P" "$work/P.b" && cp "$out/log/P.log" "$work/P.log.b"
whole() {
  local pair
  for pair in a b; do
    cmp -s "$out/Osszefuzott/P" "$work/P.$pair" && cmp -s "$out/log/P.log" "$work/P.log.$pair" && return 0
  done
  return 1
}
calls="renameat unlinkat linkat fsync fdatasync openat"
runs=0 broken=0
for first in $calls; do
  for n in $(seq 1 10); do
    for second in - $calls; do
      for m in $(seq 1 6); do
        [[ $second == - && $m != 1 ]] && continue
        fresh
        save "$work/b.csv" P "$first:signal=KILL:when=$n"
        (($? == 137)) || continue # no such call to kill at
        [[ $second == - ]] || save "$work/c.csv" Q "$second:signal=KILL:when=$m"
        runs=$((runs + 1))
        what="killed at $first #$n, then at $second #$m"
        if ! save "$work/c.csv" R; then
          echo "$what: the third save failed"
          broken=$((broken + 1))
          continue
        fi
        beside=$(ls -A "$out/Osszefuzott" "$out/log" | grep -vE '^(P|Q|R)(\.log)?$|^\.oxbelt\.lock$|^$|:$')
        if ! whole || [[ -n $beside ]]; then
          echo "$what: P is not whole, or beside the pairs: $beside"
          broken=$((broken + 1))
        fi
      done
    done
  done
done
echo "kill-sweep.sh: $runs cases, $broken broken"
((broken == 0))
