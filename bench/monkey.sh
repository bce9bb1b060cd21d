#!/usr/bin/env bash
# The long monkey: ACTIONS random actions (default 10000) for each of SEEDS
# seeds (default 20), under the ASan+UBSan build, JOBS at once (default 4).
# Prints each seed's figures and a total; non-zero when any seed fails.
#   cmake --preset asan-ubsan && cmake --build build/asan-ubsan -j 6
#   bench/monkey.sh [actions] [seeds] [jobs]
set -uo pipefail
cd "$(dirname "$0")/.."
actions=${1:-10000}
seeds=${2:-20}
jobs=${3:-4}
exe=${DRIFTLINE_EXE:-build/asan-ubsan/driftline}
work=$(mktemp -d /tmp/driftline-monkey-XXXXXX)
run() {  # seed
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "$exe" --headless --monkey "$actions" --seed "$1" \
    --data-dir "$work/data-$1" >"$work/out-$1.txt" 2>&1
  echo "$? $1" >>"$work/status.txt"
}
export -f run
export exe actions work
seq 1 "$seeds" | xargs -P "$jobs" -I{} bash -c 'run {}'
failed=0
for s in $(seq 1 "$seeds"); do
  line=$(grep -h '^{"monkey"' "$work/out-$s.txt" | tail -1)
  echo "${line:-seed $s: no summary (crashed?)}"
  [[ "$line" == *'"done"'* ]] || failed=$((failed + 1))
done
total=$(grep -h '^{"monkey": "done"' "$work"/out-*.txt | grep -o '"actions": [0-9]*' | awk '{s += $2} END {print s + 0}')
echo "monkey: $seeds seeds x $actions actions, $total actions done, $failed failed (outputs in $work)"
[[ $failed -eq 0 ]]
