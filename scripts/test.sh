#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh "$@"
cd "${BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

# A short run of every fuzz target, where clang is there to build them.
if command -v clang++ >/dev/null 2>&1; then
  cd "$root"
  bash scripts/fuzz.sh "${SENDARO_FUZZ_SECONDS:-10}"
fi
