#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*Fuzz.cpp) with clang (address and undefined-behaviour
# sanitizers) and runs each for a short while, from its seed corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SENDARO_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-10}"
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y clang
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSENDARO_FUZZ=ON -DSENDARO_BUILD_GUI=OFF -DSENDARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*Fuzz.cpp; do
    stem=$(basename "$f" .cpp)
    stem=${stem%Fuzz}
    targets+=("$(echo "$stem" | sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z')_fuzz")
  done
fi

status=0
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$t" ] && cp -n "$root/fuzz/corpus/$t"/* "$corpus/" 2>/dev/null || true
  log="$build/$t.log"
  if (cd "$build" && "$build/bin/$t" "$corpus" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
        >"$log" 2>&1); then
    echo "$t: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" || echo 'done'), no fault found"
  else
    tail -n 60 "$log"
    echo "$t: FAILED (log: $log)"
    status=1
  fi
done
exit $status
