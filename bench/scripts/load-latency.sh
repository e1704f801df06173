#!/usr/bin/env bash
# The bus on a loaded machine: two busy loops keep the processors busy while
#  1. SDO reads measure the delivery delay (request to answer at its waiter, p50/p99/max), the bus thread
#     raised (as the programs run) and left at normal priority (SENDARO_BUS_PRIORITY=normal), in turn;
#  2. firmware updates run on the timed simulated bus, 20 at 250 kbit/s (32 KB) and 20 at 20 kbit/s
#     (2 KB, so that a run takes seconds, not minutes); each run's result and the count programmed.
#
#   bash bench/scripts/load-latency.sh [BUILD_DIR] [ROUNDS] [RUNS]     (defaults: build, 3, 20)
#   SKIP_FIRMWARE=1 leaves part 2 out.
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
runs=${3:-20}
bench="$build/bin/sendaro_load_bench"
[[ -x $bench ]] || { echo "missing $bench (build the target sendaro_load_bench)" >&2; exit 2; }

loops=()
stop_loops() { for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_loops EXIT
for _ in 1 2; do
  bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "two busy loops running; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"

for ((i = 1; i <= rounds; ++i)); do
  echo "round $i, raised:"
  "$bench" delivery sim:1=TXB 2000 | sed 's/^/  /'
  echo "round $i, normal:"
  SENDARO_BUS_PRIORITY=normal "$bench" delivery sim:1=TXB 2000 | sed 's/^/  /'
done
[[ -n ${SKIP_FIRMWARE:-} ]] && exit 0
"$bench" firmware 3 "$runs" 32 || true
"$bench" firmware 7 "$runs" 2 || true
echo "load average at the end $(cut -d' ' -f1 /proc/loadavg)"
