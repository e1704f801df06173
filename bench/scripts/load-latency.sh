#!/usr/bin/env bash
# The bus on a loaded machine: two busy loops keep the processors busy while
#  1. SDO reads measure the delivery delay (request to answer at its waiter, p50/p99/max), the bus thread
#     raised (as the programs run) and left at normal priority (SENDARO_BUS_PRIORITY=normal), in turn;
#  2. firmware updates (32 KB) run on the timed simulated bus, RUNS at 250 kbit/s (about 10 s each) and
#     RUNS20 at 20 kbit/s (about 100 s each); each run's result and the count programmed.
#
#   bash bench/scripts/load-latency.sh [BUILD_DIR] [ROUNDS] [RUNS] [RUNS20]   (defaults: build, 3, 20, 20)
#   SKIP_DELIVERY=1 or SKIP_FIRMWARE=1 leaves part 1 or 2 out.
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
runs=${3:-20}
runs20=${4:-$runs}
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

[[ -n ${SKIP_DELIVERY:-} ]] && rounds=0
for ((i = 1; i <= rounds; ++i)); do
  echo "round $i, raised:"
  "$bench" delivery sim:1=TXB 2000 | sed 's/^/  /'
  echo "round $i, normal:"
  SENDARO_BUS_PRIORITY=normal "$bench" delivery sim:1=TXB 2000 | sed 's/^/  /'
done
[[ -n ${SKIP_FIRMWARE:-} ]] && exit 0
"$bench" firmware 3 "$runs" || true
"$bench" firmware 7 "$runs20" || true
echo "load average at the end $(cut -d' ' -f1 /proc/loadavg)"
