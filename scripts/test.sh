#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh "$@"
cd "${BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

# A short run of the Intel-HEX reader's fuzz target, where clang is there to build it.
if command -v clang++ >/dev/null 2>&1; then
  cd "$root"
  fuzz_log="$(mktemp)"
  if bash scripts/fuzz.sh 30 >"$fuzz_log" 2>&1; then
    echo "hex reader fuzzing: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$fuzz_log" || echo 'done'), no fault found"
  else
    tail -n 60 "$fuzz_log"
    echo "hex reader fuzzing failed (log: $fuzz_log)"
    exit 1
  fi
fi
