#!/usr/bin/env bash
# A speed-up measured by itself: the committed tree as it is against the same
# tree with that one speed-up taken out (a patch of bench/ledger/), alternated
# round after round, each run under the machine's bench lock. Not part of the
# test command.
#
#   scripts/bench-ledger.sh batch|window ROUNDS SHAPE RECORDS DATA-FOLDER VARIANT...
#
# A VARIANT is the name of a patch, bench/ledger/NAME.patch, or names joined
# by "+" to take out several at once. Each build is made from `git archive
# HEAD` in a scratch folder, the variant's patches applied with `git apply`
# (which stops at one that no longer applies to the code), and built with
# the release preset; the builds are kept in ${XDG_CACHE_HOME:-$HOME/.cache}/oxbelt-ledger.
#
# batch: for each variant in turn, the floor with fsync, the batch as it is
#   and the batch without, in an order that alternates by round, under one
#   hold of the lock; the batch's wall time from start to exit.
# window: an untimed run, then the build as it is and each variant, one
#   `oxbelt-bench-cycle --shape SHAPE RECORDS DATA-FOLDER 2` a hold of the
#   lock; the window's matched cycle, the best of its two.
# At the end, for each variant: the median without (with) in seconds, the
# median of the rounds' differences as a share of the median with it, and
# in how many rounds the build with it was the faster.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() { sed -n '7p' "$0" | sed 's/^# *//' >&2; exit 2; }
[[ $# -ge 6 ]] || usage
mode=$1 rounds=$2 shape=$3 records=$4 data=$(realpath "$5")
shift 5
[[ $mode == batch || $mode == window ]] || usage
lock=/tmp/oxbelt-bench.lock
cache=${XDG_CACHE_HOME:-$HOME/.cache}/oxbelt-ledger
commit=$(git rev-parse --short HEAD)
karvon=$data/$shape-$records-karvon.txt
csv=$data/$shape-$records-weights.csv
column=$(awk '$1 == "column" { print $2 }' "$data/$shape-$records.facts")

# The build of HEAD with the patches of VARIANT ("asis" for none) taken out:
# its folder, holding oxbelt-batch and oxbelt-bench-cycle.
build() {
  local variant=$1 bins=$cache/$commit/$1
  if [[ ! -x $bins/oxbelt-bench-cycle ]]; then
    local src=$cache/$commit/src-$variant
    rm -rf "$src" && mkdir -p "$src" "$bins"
    git archive "$commit" | tar -x -C "$src"
    if [[ $variant != asis ]]; then
      local name
      IFS=+ read -ra names <<<"$variant"
      for name in "${names[@]}"; do git -C "$src" apply "$root/bench/ledger/$name.patch"; done
    fi
    (cd "$src" && nice -n 19 cmake --preset release -DOXBELT_WERROR=OFF >/dev/null &&
      nice -n 19 cmake --build build -j8 --target oxbelt-batch oxbelt-bench-cycle >/dev/null)
    cp "$src/build/bin/oxbelt-batch" "$src/build/bin/oxbelt-bench-cycle" "$bins/"
    rm -rf "$src"
  fi
  echo "$bins"
}

for variant in asis "$@"; do
  echo "bench-ledger: building $variant at $commit" >&2
  build "$variant" >/dev/null
done

work=$(mktemp -d "$cache/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
export work karvon csv column

# One batch run's seconds.
batch_once() {
  rm -rf "$work/out" && mkdir -p "$work/out/Osszefuzott" "$work/out/log" && sync
  local t0=$EPOCHREALTIME
  "$1/oxbelt-batch" "$karvon" "$csv" --column "$column" --out "$work/out" --name m.txt -q
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}
floor_once() {
  rm -f "$work/floor" && sync
  local t0=$EPOCHREALTIME
  cat "$karvon" "$csv" >/dev/null && cp "$karvon" "$work/floor" && sync "$work/floor"
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
  rm -f "$work/floor"
}
# One window run's matched cycle, the best of two.
window_once() {
  "$1/oxbelt-bench-cycle" --shape "$shape" "$records" "$data" 2 |
    awk '/^whole cycle, matched/ { print $4 }'
}
export -f batch_once floor_once window_once
export shape records data

# Lines "ROUND VARIANT with|without|floor SECONDS" into $work/times.
for round in $(seq 1 "$rounds"); do
  if [[ $mode == batch ]]; then
    for variant in "$@"; do
      asis=$(build asis) without=$(build "$variant")
      # shellcheck disable=SC2016 # the inner shell expands its own variables
      flock "$lock" bash -c '
        echo "$1 $2 floor $(floor_once)"
        if (( $1 % 2 )); then
          echo "$1 $2 with $(batch_once "$3")"; echo "$1 $2 without $(batch_once "$4")"
        else
          echo "$1 $2 without $(batch_once "$4")"; echo "$1 $2 with $(batch_once "$3")"
        fi' _ "$round" "$variant" "$asis" "$without" | tee -a "$work/times" >&2
    done
  else
    asis=$(build asis)
    # A round begins with a run that is not counted: the first run after
    # others of another size loads the Karvon file cold.
    flock "$lock" "$asis/oxbelt-bench-cycle" --shape "$shape" "$records" "$data" 1 >/dev/null
    # shellcheck disable=SC2016 # the inner shell expands its own variables
    seconds=$(flock "$lock" bash -c 'window_once "$1"' _ "$asis")
    for variant in "$@"; do echo "$round $variant with $seconds"; done | tee -a "$work/times" >&2
    for variant in "$@"; do
      without=$(build "$variant")
      # shellcheck disable=SC2016 # the inner shell expands its own variables
      echo "$round $variant without $(flock "$lock" bash -c 'window_once "$1"' _ "$without")" |
        tee -a "$work/times" >&2
    done
  fi
done

echo
echo "$mode, \`$shape\` $records records, $rounds rounds, the tree at $commit"
echo
echo "| taken out | without (with) s | difference | faster with it |"
echo "|---|---|---|---|"
python3 - "$work/times" "$@" <<'EOF'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    r, variant, who, seconds = line.split()
    times.setdefault(variant, {}).setdefault(who, {})[r] = float(seconds)
floors = [float(line.split()[3]) for line in open(sys.argv[1]) if line.split()[2] == 'floor']
if floors:
    print(f"| (the floor with fsync) | {statistics.median(floors):.3f} | | |")
for variant in sys.argv[2:]:
    t = times[variant]
    rounds = sorted(set(t['with']) & set(t['without']))
    diffs = [t['without'][r] - t['with'][r] for r in rounds]
    with_ = statistics.median(t['with'][r] for r in rounds)
    without = statistics.median(t['without'][r] for r in rounds)
    share = 100 * statistics.median(diffs) / with_
    faster = sum(d > 0 for d in diffs)
    print(f"| {variant} | {without:.3f} ({with_:.3f}) | {share:+.0f} % | {faster}/{len(rounds)} |")
EOF
