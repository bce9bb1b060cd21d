#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for a while (default 600 s each, all
# at once, one core each), starting from the committed seed corpora. Prints
# each target's executions, coverage and findings; crash inputs are left in
# the work dir. Needs the fuzz build first:
#   cmake --preset fuzz && cmake --build build/fuzz --target FuzzTables ...
# usage: bench/fuzz.sh [seconds] [work dir]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
work=${2:-/tmp/driftline-fuzz}
mkdir -p "$work"
targets=(FuzzStoredValue FuzzTables FuzzObjectJson FuzzAnimator FuzzScenario FuzzSettings FuzzReplay)
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  cp -n tests/fuzz/corpus/"$t"/* "$work/$t/corpus/" 2>/dev/null
  (cd "$work/$t" && ASAN_OPTIONS=detect_leaks=1 "$OLDPWD/build/fuzz/tests/fuzz/$t" corpus \
      -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -artifact_prefix=crashes/ \
      -print_final_stats=1 >"$work/$t/log.txt" 2>&1) &
done
wait
for t in "${targets[@]}"; do
  log="$work/$t/log.txt"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  crashes=$(find "$work/$t/crashes" -type f | wc -l)
  echo "$t: ${execs:-?} executions, ${cov:-cov: ?}, $crashes crash inputs"
done
