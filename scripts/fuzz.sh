#!/usr/bin/env bash
# Builds the libFuzzer target of the Intel-HEX reader with clang (address and undefined-behaviour
# sanitizers) and runs it for a short while.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SENDARO_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-30}"
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  $sudo apt-get install -y clang
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSENDARO_FUZZ=ON -DSENDARO_BUILD_GUI=OFF -DSENDARO_BUILD_BENCH=OFF
cmake --build "$build" --target hex_reader_fuzz

# Seed corpus: a well-formed file and a few small cases; findings go to the build folder.
corpus="$build/fuzz-corpus/hex"
mkdir -p "$corpus"
printf ':020000040030CA\r\n:0400000001020304F2\r\n:00000001FF\r\n' >"$corpus/seed-basic.hex"
printf ':10000000000102030405060708090A0B0C0D0E0F78\n:020000040030CA\n:0100000011EE\n:00000001FF\n' \
  >"$corpus/seed-ext.hex"
printf ':00000001FF\r\n\r\n' >"$corpus/seed-after-eof.hex"

cd "$build"
exec "$build/bin/hex_reader_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$@"
