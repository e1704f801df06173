#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the built-in simulated bus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/bin/sendaro ]; then
  exec build/bin/sendaro --channel sim "$@"
fi
# Without the desktop program: the command line on the demo bus.
build/bin/sendaro-cli --channel sim --node 7 sdo read 1018 1
