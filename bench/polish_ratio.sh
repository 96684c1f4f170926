#!/bin/sh
# The wall time of qyx-opt's default run on the 35-element example as a
# multiple of one nec2c run of the 19-point deck qyx-batch --nec writes for
# the same design, both taken in this one run of the script, so that the
# machine's speed and load divide out (as far as they stay the same).
#
#   bench/polish_ratio.sh [BUILD_DIR [OPT_RUNS [NEC_RUNS]]]
#                                        (defaults: build, 1, 3)
#
# Builds nothing: BUILD_DIR must hold qyx-batch and qyx-opt. The nec2c time
# is the median of NEC_RUNS whole processes, the qyx-opt time the median of
# OPT_RUNS (each about a minute on 15 cores). While qyx-opt runs, the nec2c
# processes it started (its descendants only: other work on the machine may
# run nec2c too) are counted every 0.25 s, which shows the run's shape: the
# seconds with none (the search on QYX's model), 1, 2 to 7, 8 to 14 and 15 or
# more nec2c running. Prints the figures as "name=value" lines.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
opt_runs=${2:-1}
nec_runs=${3:-3}
design=examples/35el-2m.toml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in qyx-batch qyx-opt; do
  [ -x "$build/$tool" ] || { echo "no $build/$tool: build it first" >&2; exit 2; }
done
command -v nec2c >/dev/null || { echo "nec2c not found" >&2; exit 2; }

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", b - a }'; }

echo "cores=$(nproc)"
echo "load_before=$(cut -d' ' -f1-3 /proc/loadavg)"

# One nec2c run of the 19-point stepped-tube deck.
"$build/qyx-batch" "$design" --nec "$work/deck.nec" >/dev/null
: >"$work/nec.times"
i=0
while [ "$i" -lt "$nec_runs" ]; do
  t0=$(now)
  nec2c -i "$work/deck.nec" -o "$work/deck.out" >/dev/null 2>&1
  t1=$(now)
  elapsed "$t0" "$t1" >>"$work/nec.times"
  i=$((i + 1))
done
nec_s=$(median <"$work/nec.times")
echo "nec2c_runs_s=$(tr '\n' ' ' <"$work/nec.times" | sed 's/ $//')"
echo "nec2c_median_s=$nec_s"

# Every 0.25 s until PID ends: the time, the nec2c processes below PID, and
# the tasks running on the whole machine (/proc/loadavg's fourth field, less
# PID's running threads, its nec2c and the reading itself): the other work.
sample() {
  while kill -0 "$1" 2>/dev/null; do
    { now; cut -d' ' -f4 /proc/loadavg
      cat /proc/"$1"/task/*/stat 2>/dev/null | sed -n 's/^[0-9]* (.*) R .*/R/p' | wc -l
      ps -e -o pid=,ppid=,comm=; } | awk -v root="$1" '
      NR == 1 { t = $1; next }
      NR == 2 { split($1, r, "/"); running = r[1]; next }
      NR == 3 { threads = $1; next }
      { parent[$1] = $2; name[$1] = $3 }
      END {
        n = 0
        for (p in name) {
          if (name[p] != "nec2c") continue
          for (q = parent[p]; q != "" && q > 1; q = parent[q])
            if (q == root) { n++; break }
        }
        print t, n, running - n - threads - 1
      }'
    sleep 0.25
  done
}

: >"$work/opt.times"
i=0
while [ "$i" -lt "$opt_runs" ]; do
  t0=$(now)
  "$build/qyx-opt" "$design" -o "$work/best.toml" >"$work/opt.txt" 2>&1 &
  pid=$!
  sample "$pid" >"$work/samples.$i" &
  sampler=$!
  status=0
  wait "$pid" || status=$?
  t1=$(now)
  wait "$sampler" || true
  elapsed "$t0" "$t1" >>"$work/opt.times"
  echo "qyx_opt_run_$i: status=$status wall_s=$(tail -n 1 "$work/opt.times") $(sed -n 's/.* \([0-9]* QYX sweeps, [0-9]* nec2c runs, [0-9.]* s\)$/\1/p' "$work/opt.txt")"
  # The band-minimum gain line: QYX start, result, then NEC start, result.
  echo "qyx_opt_run_$i: $(grep '^min gain, dBi' "$work/opt.txt" | head -n 1 | tr -s ' ')"
  # Seconds by the number of nec2c running (each sample holds until the
  # next), and the median of the other tasks running on the machine.
  awk '{ if (NR > 1) s[b] += $1 - t; t = $1; n = $2
         if (n == 0) b = "0"; else if (n == 1) b = "1"; else if (n <= 7) b = "2-7";
         else if (n <= 14) b = "8-14"; else b = "15+"
         if (n > top) top = n }
       END { printf "qyx_opt_run_'"$i"'_shape: 0: %.1f s, 1: %.1f s, 2-7: %.1f s, 8-14: %.1f s, 15+: %.1f s, most at once %d",
             s["0"], s["1"], s["2-7"], s["8-14"], s["15+"], top }' "$work/samples.$i"
  echo ", other tasks running (median of samples) $(cut -d' ' -f3 "$work/samples.$i" | median)"
  i=$((i + 1))
done
opt_s=$(median <"$work/opt.times")
echo "qyx_opt_median_s=$opt_s"
echo "load_after=$(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratio=$(awk -v a="$opt_s" -v b="$nec_s" 'BEGIN { printf "%.1f", a / b }')"
echo "--- qyx-opt's report (last run) ---"
cat "$work/opt.txt"
