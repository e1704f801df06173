#!/usr/bin/env bash
# One SDO read as a whole process: `sendaro-cli sdo read 1018 4` on Qt's virtual bus (devices served by
# `sendaro-cli sim serve` in another process) against the same command on the in-process simulation, run
# in turn (A B A B ...) so that a drift of the machine's speed touches both; prints each one's median wall
# time and the median of the pairwise ratios.
#
#   bash bench/scripts/sdo-read-processes.sh [BUILD_DIR] [RUNS]      (defaults: build, 21)
set -euo pipefail
build=${1:-build}
runs=${2:-21}
cli="$build/bin/sendaro-cli"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
channel="virtualcan:tcp://127.0.0.1:$port/can0"

fifo=$(mktemp -u)
mkfifo "$fifo"
"$cli" sim serve --channel "$channel" --devices 1=TXB <"$fifo" 2>/dev/null &
server=$!
exec 3>"$fifo"
trap 'echo quit >&3; exec 3>&-; wait $server 2>/dev/null; rm -f "$fifo"' EXIT
sleep 1

ms() {  # wall milliseconds of one run of the command given
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

a=() b=() r=()
for ((i = 0; i < runs; ++i)); do
  ta=$(ms "$cli" --channel "$channel" --node 1 sdo read 1018 4)
  tb=$(ms "$cli" --channel sim:1=TXB --node 1 sdo read 1018 4)
  a+=("$ta") b+=("$tb") r+=("$(echo "scale=4; $ta / $tb" | bc)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf 'virtual bus: median %.1f ms\n' "$(echo "$(median "${a[@]}") / 1000" | bc -l)"
printf 'simulation:  median %.1f ms\n' "$(echo "$(median "${b[@]}") / 1000" | bc -l)"
printf 'ratio (pairwise median): %s\n' "$(median "${r[@]}")"
