#!/usr/bin/env bash
# The batch against the tools a user would pick instead for the same job:
# the matched transfer of oxbelt-batch written in plain Python, pandas,
# polars, DuckDB and mawk (bench/peers/), run in turn with the synced floor
# and oxbelt-batch, round after round, each run under the machine's bench
# lock. Each peer's merged file and log are compared byte for byte with the
# batch's. Not part of the test command.
#
#   scripts/bench-peers.sh [--shape NAME|all] [--peers LIST] [RECORDS] [DATA-FOLDER] [RUNS]
#       default plain, "python pandas polars duckdb mawk", 1000000,
#       bench-data, 3 (a relative DATA-FOLDER is taken from the tree's folder)
#
# With --peers "" only the floor and the batch run: the batch's line from a
# million records up is
#
#   for n in 1000000 3000000 10000000 30000000; do scripts/bench-peers.sh --peers "" $n DATA 3; done
#
# A shape's data is made by build/bin/oxbelt-bench-cycle when it is not in
# DATA-FOLDER yet. The npm packages are installed into
# ${XDG_CACHE_HOME:-$HOME/.cache}/oxbelt-peers, the outputs written into a
# folder there that is removed at the end. Every time is of one run: the
# tool started, its files written and synced (the peers' files by
# `sync FILE...` after the tool, in the timed run), as the floor syncs its copy.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

shapes=plain
peers="python pandas polars duckdb mawk"
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
  --shape) shapes=$2; shift 2 ;;
  --peers) peers=$2; shift 2 ;;
  *) echo "bench-peers: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $shapes == all ]] && shapes="plain ragged retest sparse wide"
records=${1:-1000000}
data=$(realpath -m "${2:-bench-data}")
runs=${3:-3}
lock=/tmp/oxbelt-bench.lock
batch=$root/build/bin/oxbelt-batch
bench=$root/build/bin/oxbelt-bench-cycle

# What the peers named need (--peers "" runs the floor and the batch alone).
named() { [[ " $peers " == *" $1 "* ]]; }
needs=(time)
named mawk && needs+=(mawk)
named pandas && needs+=(python3-pandas)
scripts/install-packages.sh "${needs[@]}"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/oxbelt-peers
mkdir -p "$cache"
if named polars || named duckdb; then
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    scripts/install-packages.sh nodejs npm
  fi
  if ! cmp -s bench/peers/package-lock.json "$cache/package-lock.json" || [[ ! -d $cache/node_modules ]]; then
    cp bench/peers/package.json bench/peers/package-lock.json "$cache/"
    (cd "$cache" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
export NODE_PATH=$cache/node_modules
if [[ ! -x $batch || ! -x $bench ]]; then
  nice -n 19 cmake --preset release >/dev/null
  nice -n 19 cmake --build --preset release -j8 --target oxbelt-batch oxbelt-bench-cycle
fi

work=$(mktemp -d "$cache/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each tool: its command for KARVON CSV COLUMN MERGED LOG, ending synced.
tool_floor() { cat "$1" "$2" >/dev/null && cp "$1" "$4" && sync "$4"; }
tool_oxbelt() {
  "$batch" "$1" "$2" --column "$3" --out "$work/out" --name m.txt -q &&
    mv "$work/out/Osszefuzott/m.txt" "$4" && mv "$work/out/log/m.txt.log" "$5"
}
tool_python() { /usr/bin/python3 "$root/bench/peers/merge.py" "$@" && sync "$4" "$5"; }
tool_pandas() { /usr/bin/python3 "$root/bench/peers/merge_pandas.py" "$@" && sync "$4" "$5"; }
tool_polars() { node "$root/bench/peers/merge_polars.js" "$@" && sync "$4" "$5"; }
tool_duckdb() { node "$root/bench/peers/merge_duckdb.js" "$@" && sync "$4" "$5"; }
tool_mawk() {
  LC_ALL=C mawk -v column="$3" -v merged="$4" -v logfile="$5" \
    -f "$root/bench/peers/merge.awk" "$1" "$2" "$1" && sync "$4" "$5"
}
export -f tool_floor tool_oxbelt tool_python tool_pandas tool_polars tool_duckdb tool_mawk
export batch root work

# One timed run under the lock: "SECONDS PEAK-KIB" on standard output, or
# "failed" with the tool's error in $work/NAME.err.
run_once() {
  local name=$1
  shift
  rm -f "$work/merged" "$work/log" "$work/out/Osszefuzott/m.txt" "$work/out/log/m.txt.log"
  sync  # the removal's journal written before the timing, as oxbelt-bench-cycle does
  # shellcheck disable=SC2016 # the inner shell expands its own variables
  if flock "$lock" /usr/bin/time -f %M -o "$work/peak" bash -c \
    't0=$EPOCHREALTIME; tool_'"$name"' "$@" || exit; t1=$EPOCHREALTIME; echo "$t0 $t1" >"$work/times"' \
    _ "$@" "$work/merged" "$work/log" >"$work/$name.out" 2>"$work/$name.err"; then
    read -r t0 t1 <"$work/times"
    echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 "$work/peak")"
  else
    echo failed
  fi
}

# The tool's error: its first line that says error, else its first line.
first_error() {
  { grep -m 1 -i error "$1" || grep -m 1 . "$1" || echo "status $?"; } | cut -c 1-160 | tr '|' '/'
}

# Lines of the first file that the second does not have as they are.
differing_lines() { diff -a "$1" "$2" | grep -c '^<' || true; }

# The median of the numbers on standard input, printed with the format given.
median() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END { printf f "\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

summary=()
for shape in $shapes; do
  karvon=$data/$shape-$records-karvon.txt
  csv=$data/$shape-$records-weights.csv
  facts=$data/$shape-$records.facts
  if [[ ! -f $facts ]]; then
    # Made aside and moved into place, so no one reads a half-written file.
    fresh=$(mktemp -d "$data/.generating-$shape.XXXXXX")
    nice -n 19 "$bench" --generate --shape "$shape" "$records" "$fresh"
    mv "$fresh/$shape-$records-karvon.txt" "$fresh/$shape-$records-weights.csv" "$data/"
    mv "$fresh/$shape-$records.facts" "$data/"
    rmdir "$fresh"
  fi
  column=$(awk '$1 == "column" { print $2 }' "$facts")
  mkdir -p "$work/out/Osszefuzott" "$work/out/log" "$work/reference"
  declare -A seconds=() ratios=() peak=() exact=()
  tools="floor oxbelt $peers"
  for round in $(seq 1 "$runs"); do
    floor=
    for name in $tools; do
      result=$(run_once "$name" "$karvon" "$csv" "$column")
      if [[ $result == failed ]]; then
        exact[$name]="no: stops with \"$(first_error "$work/$name.err")\""
        echo "$shape round $round: $name failed" >&2
        continue
      fi
      read -r s kib <<<"$result"
      [[ $name == floor ]] && floor=$s
      seconds[$name]+="$s "
      ratios[$name]+="$(awk -v a="$s" -v b="$floor" 'BEGIN { printf "%.2f", a / b }') "
      ((kib > ${peak[$name]:-0})) && peak[$name]=$kib
      echo "$shape round $round: $name $s s, $((kib / 1024)) MiB" >&2
      if [[ $name == oxbelt && $round == 1 ]]; then
        mv "$work/merged" "$work/reference/merged"
        mv "$work/log" "$work/reference/log"
      elif [[ $name != floor && $name != oxbelt && -z ${exact[$name]:-} ]]; then
        if cmp -s "$work/merged" "$work/reference/merged" && cmp -s "$work/log" "$work/reference/log"; then
          [[ $round == "$runs" ]] && exact[$name]=yes
        else
          exact[$name]="no: $(differing_lines "$work/reference/merged" "$work/merged") of the merged file's lines, $(differing_lines "$work/reference/log" "$work/log") of the log's differ"
        fi
      fi
    done
  done

  inputs=$(($(stat -L -c %s "$karvon") + $(stat -L -c %s "$csv")))
  echo
  echo "### \`$shape\`, $records records ($((inputs / 1048576)) MiB of inputs), rounds: $runs"
  echo
  echo "| tool | best s | median s | best x floor | median x floor | peak MiB | exact |"
  echo "|---|---:|---:|---:|---:|---:|---|"
  for name in $tools; do
    if [[ -z ${seconds[$name]:-} ]]; then
      echo "| $name | | | | | | ${exact[$name]} |"
      summary+=("| $name | $shape | ${exact[$name]} |")
      continue
    fi
    best=$(tr ' ' '\n' <<<"${seconds[$name]}" | grep . | sort -g | head -n 1)
    mid=$(tr ' ' '\n' <<<"${seconds[$name]}" | grep . | median %.3f)
    rbest=$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | sort -g | head -n 1)
    rmid=$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | median %.2f)
    case $name in
    floor) verdict="(the copy)" ;;
    oxbelt) verdict="(the reference)" ;;
    *) verdict=${exact[$name]:-} ;;
    esac
    echo "| $name | $best | $mid | $rbest | $rmid | $((peak[$name] / 1024)) | $verdict |"
    [[ $name != floor && $name != oxbelt ]] && summary+=("| $name | $shape | $verdict |")
  done
  unset seconds ratios peak exact
  rm -rf "$work/out" "$work/reference" "$work/merged" "$work/log"
done

if ((${#summary[@]} > 0)); then
  echo
  echo "| peer | shape | exact |"
  echo "|---|---|---|"
  printf '%s\n' "${summary[@]}"
fi
