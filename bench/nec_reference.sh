#!/bin/sh
# qyx-opt's NEC polish against the slow NEC-only reference search
# (qyx-nec-reference: COBYLA on nec2c's figures alone, every deck on all 19
# points, 12 starts), on the designs of bench/designs and some bundled ones,
# with explicit goals. Prints a Markdown table: the band-minimum NEC gain of
# each, whether the goals are met in NEC, the gap, nec2c runs and wall time.
#
#   bench/nec_reference.sh [BUILD_DIR]        (default: build)
#
# Each line takes minutes: the reference runs some 3,600 nec2c decks.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases='bench/designs/4el-15m-phased.toml|--matchable --fb 15
bench/designs/7el-10m-phased.toml|--matchable --fb 18
bench/designs/6el-6m-single.toml|--swr 2 --fb 18
bench/designs/8el-2m-single.toml|--swr 2 --fb 18
bench/designs/12el-70cm-single.toml|--swr 2 --fb 18
examples/6el-10m.yag|--matchable --fb 15
examples/12el-2m.yag|--matchable --fb 15'

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }

echo "| design | goals | qyx-opt NEC min gain dBi | met | nec2c runs | wall s | reference dBi | met | runs | wall s | gap dB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
echo "$cases" | while IFS='|' read -r design goals; do
  name=$(basename "$design")
  ext=${name##*.}
  # shellcheck disable=SC2086
  "$build/qyx-opt" "$design" -o "$work/best.$ext" $goals >"$work/opt.txt" 2>/dev/null || true
  gain=$(sed -n 's/^min gain, dBi *[^ ]* *[^ ]* *[^ ]* *\([^ ]*\)$/\1/p' "$work/opt.txt")
  met=$(sed -n 's/^Goals met in NEC[^:]*: \([a-zA-Z]*\);.*/\1/p' "$work/opt.txt")
  runs=$(sed -n 's/.* QYX sweeps, \([0-9]*\) nec2c runs, \([0-9.]*\) s$/\1/p' "$work/opt.txt")
  wall=$(sed -n 's/.* QYX sweeps, \([0-9]*\) nec2c runs, \([0-9.]*\) s$/\2/p' "$work/opt.txt")
  # shellcheck disable=SC2086
  ref=$("$build/qyx-nec-reference" "$design" $goals || true)
  rgain=$(echo "$ref" | field min_gain)
  rmet=$(echo "$ref" | field met)
  rruns=$(echo "$ref" | field runs)
  rwall=$(echo "$ref" | field seconds)
  gap=$(awk -v a="$gain" -v b="$rgain" 'BEGIN { printf "%.2f", b - a }')
  echo "| $name | $goals | $gain | $met | $runs | $wall | $rgain | $rmet | $rruns | $rwall | $gap |"
done
