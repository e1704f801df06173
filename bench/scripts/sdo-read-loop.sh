#!/usr/bin/env bash
# 1000 SDO reads in one process: `sendaro-cli sdo read --list FILE` (1000 lines "1018 4") against a
# python-can read loop shaped like python-canopen's SDO client (bench/scripts/sdo_read_loop.py), both on
# Qt's virtual bus served by `sendaro-cli sim serve` in another process, run in turn (A B A B ...).
# Prints each one's median wall time as a whole process, each one's loop alone (python: timed inside the
# script, without the interpreter's start and imports; sendaro-cli: the whole process less the same
# process with one read) and the median of the pairwise ratios.
#
#   bash bench/scripts/sdo-read-loop.sh [BUILD_DIR] [RUNS] [COUNT]      (defaults: build, 9, 1000)
set -euo pipefail
build=${1:-build}
runs=${2:-9}
count=${3:-1000}
cli="$build/bin/sendaro-cli"
here=$(dirname "$0")
python=/usr/bin/python3
"$python" -c 'import can' 2>/dev/null || { echo "python-can is not installed for $python" >&2; exit 2; }
port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
channel="virtualcan:tcp://127.0.0.1:$port/can0"

work=$(mktemp -d)
mkfifo "$work/fifo"
"$cli" sim serve --channel "$channel" --devices 1=TXB <"$work/fifo" 2>/dev/null &
server=$!
exec 3>"$work/fifo"
trap 'echo quit >&3; exec 3>&-; wait $server 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
for ((i = 0; i < count; ++i)); do echo "1018 4"; done >"$work/list"
echo "1018 4" >"$work/one"

now() { date +%s%N; }
a=() b=() c=() l=() r=() lr=()
for ((i = 0; i < runs; ++i)); do
  t0=$(now)
  "$cli" --channel "$channel" --node 1 sdo read --list "$work/list" >"$work/out" 2>&1 || { echo "failed: sendaro-cli: $(tail -1 "$work/out")" >&2; exit 1; }
  t1=$(now)
  loop=$("$python" "$here/sdo_read_loop.py" "$port" 1 0x1018 4 "$count") || { echo "failed: python loop" >&2; exit 1; }
  t2=$(now)
  "$cli" --channel "$channel" --node 1 sdo read --list "$work/one" >/dev/null 2>&1 || { echo "failed: sendaro-cli, one read" >&2; exit 1; }
  t3=$(now)
  ta=$(((t1 - t0) / 1000)) tb=$(((t2 - t1) / 1000)) tc=$(((t3 - t2) / 1000))
  tl=$(echo "$loop * 1000000 / 1" | bc)
  a+=("$ta") b+=("$tb") c+=("$tc") l+=("$tl") r+=("$(echo "scale=4; $ta / $tb" | bc)")
  lr+=("$(echo "scale=4; ($ta - $tc) / $tl" | bc)")
done
[[ $(grep -c "^HEX:" "$work/out") -eq $count ]] || { echo "failed: sendaro-cli read $(grep -c "^HEX:" "$work/out") values" >&2; exit 1; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ms() { echo "scale=1; $1 / 1000" | bc; }
echo "$count SDO reads, $runs runs each, load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
echo "sendaro-cli sdo read --list (whole process): median $(ms "$(median "${a[@]}")") ms, with one read $(ms "$(median "${c[@]}")") ms"
echo "python-can loop (whole process):              median $(ms "$(median "${b[@]}")") ms, its loop alone $(ms "$(median "${l[@]}")") ms"
echo "ratio sendaro-cli / python, whole process (pairwise median): $(median "${r[@]}")"
echo "ratio sendaro-cli / python, loop alone (pairwise median): $(median "${lr[@]}")"
