#!/usr/bin/env bash
# The command line for scripts on Qt's virtual bus, served by "sendaro-cli sim serve":
#   1. 50 objects read by one "sdo read" with 50 pairs against 50 "sdo read" processes (target: 10x);
#   2. the sample rate of "pressure --interval 100" when each answer comes 50 ms late (target: 10 per
#      second, the interval being a period and not a pause).
# Usage: bench/cli-scripting.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build}/bin/sendaro-cli
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
channel="virtualcan:tcp://127.0.0.1:$port/can0"
dir=$(mktemp -d)
trap 'echo quit >&3 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/control"
"$cli" sim serve --channel "$channel" --devices '1=TXB' <"$dir/control" >"$dir/served" 2>"$dir/serve.log" &
exec 3>"$dir/control"
for _ in $(seq 50); do grep -q serving "$dir/serve.log" && break; sleep 0.1; done
grep -q serving "$dir/serve.log" || { cat "$dir/serve.log"; exit 1; }

now() { date +%s.%N; }
pairs=()
for _ in $(seq 25); do pairs+=(1018 1 1000 0); done

start=$(now)
for ((i = 0; i < 50; i += 2)); do
  "$cli" --channel "$channel" --node 1 sdo read 1018 1 >/dev/null
  "$cli" --channel "$channel" --node 1 sdo read 1000 0 >/dev/null
done
processes=$(echo "$(now) - $start" | bc)

start=$(now)
"$cli" --channel "$channel" --node 1 --json sdo read "${pairs[@]}" >"$dir/one.json"
one=$(echo "$(now) - $start" | bc)
[ "$(wc -l <"$dir/one.json")" -eq 50 ] || { echo "one run gave $(wc -l <"$dir/one.json") results"; exit 1; }

printf '50 objects, 50 processes: %.3f s (%.1f ms each)\n' "$processes" "$(echo "$processes * 20" | bc)"
printf '50 objects, one run:      %.3f s\n' "$one"
printf 'speed-up:                 %.1fx (target 10x)\n' "$(echo "$processes / $one" | bc -l)"

# The period: 20 samples at --interval 100 with answers 50 ms late.
echo "fault 1 late=50" >&3
sleep 0.2
"$cli" --channel "$channel" --node 1 --timeout 500 --json pressure --count 21 --interval 100 >"$dir/samples.json"
python3 - "$dir/samples.json" <<'PY'
import json, sys, datetime
times = [datetime.datetime.fromisoformat(json.loads(l)["time"].replace("Z", "+00:00")) for l in open(sys.argv[1])]
span = (times[-1] - times[0]).total_seconds()
print(f"pressure --interval 100, answers 50 ms late: {(len(times) - 1) / span:.1f} samples per second (target 10)")
PY
